#include "pages/calib_input_page.h"

#include <QLineEdit>

#include "calib/calib_table.h"
#include "calib/input_points.h"
#include "pages/calib_run.h"
#include "ui_Unitcalib.h"
#include "ui_calib_input_page.h"

namespace calib = vantrel::calib;

CalibInputPage::CalibInputPage(const TPageContext<Ui::TFormCalib>& context, TLogBox& log,
                               calib::CalibTableCopy& table, AdcSource adc)
    : TPage(context),
      form_(new Ui::CalibInputForm),
      log_(log),
      table_(table),
      adc_(std::move(adc)) {
    auto* panel = new QWidget(ui.TabSheetDC);
    form_->setupUi(panel);
    ui.layout_TabSheetDC->addWidget(panel);
}

CalibInputPage::~CalibInputPage() = default;

void CalibInputPage::PressPoint(QStringView button) {
    const calib::InputPoint* point = calib::FindInputPoint(button);
    if (point == nullptr) {
        return;
    }
    const auto* box = window_.findChild<QLineEdit*>(QLatin1String(point->box));
    RunCalibAction(calib::PressInputPoint(*point, adc_(), box->text(), SystemDecimalPoint()), log_,
                   link_, window_);
}

void CalibInputPage::CopyToOtherRanges() {
    RunCalibAction(table_.CopyToOtherRanges(), log_, link_, window_);
}
