#include "Unitcalib.h"

#include "link/fan_out_events.h"
#include "log_box.h"
#include "ui_Unitcalib.h"

TFormCalib::TFormCalib(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ui(new Ui::TFormCalib) {
    ui->setupUi(this);
    log_ = std::make_unique<TLogBox>(*ui->Memo1);
    resize(866, 469);
}

TFormCalib::~TFormCalib() = default;

void TFormCalib::ShowOver(const QWidget& owner) {
    const QRect frame = owner.frameGeometry();
    move(frame.center() - rect().center());
    show();
    raise();
    activateWindow();
}

void TFormCalib::RegisterPages(vantrel::FanOutEvents& reports) {
    reports.Add(*this);
}

void TFormCalib::LogLine(vantrel::LogTarget target, const QString& text) {
    if (target == vantrel::LogTarget::Calib) {
        log_->Add(text);
    }
}
