#include "Unitcalib.h"

#include "ui_Unitcalib.h"

TFormCalib::TFormCalib(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ui(new Ui::TFormCalib) {
    ui->setupUi(this);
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

void TFormCalib::AddLogLine(const QString& text) {
    ui->Memo1->appendPlainText(text);
}
