/*
 * Turns the press of a point button into a calibration action: the button's name finds the point,
 * the point names its box, and the box's text goes with the current ADC readings to
 * PressInputPoint, whose result RunCalibAction carries out. The copy to other ranges is only
 * started here, by a request in the shared table copy and a queued read.
 */
#include "pages/calib_input_page.h"

#include <QLineEdit>

#include "calib/calib_table.h"
#include "calib/input_points.h"
#include "link_shared.h"
#include "pages/calib_run.h"
#include "ui_Unitcalib.h"
#include "ui_calib_input_page.h"

namespace calib = vantrel::calib;
namespace reg = vantrel::reg;

CalibInputPage::CalibInputPage(const PageContext<Ui::TFormCalib>& context, LogBox& log,
                               calib::CalibTableCopy& table, AdcSource adc)
    : Page(context),
      form_(new Ui::CalibInputPageForm),
      log_(log),
      table_(table),
      adc_(std::move(adc)) {
    auto* panel = new QWidget(ui.TabSheetDC);
    form_->setupUi(panel);
    ui.layout_TabSheetDC->addWidget(panel);
}

// Defaulted here because unique_ptr needs the complete form type to delete it, and the header only
// declares that type.
CalibInputPage::~CalibInputPage() = default;

void CalibInputPage::PressPoint(QStringView button) {
    const calib::InputPoint* point = calib::FindInputPoint(button);
    // A name that belongs to no point does nothing.
    if (point == nullptr) {
        return;
    }
    const auto* box = window_.findChild<QLineEdit*>(QLatin1String(point->box));
    RunCalibAction(calib::PressInputPoint(*point, adc_(), box->text(), SystemDecimalPoint()), log_,
                   link_, window_);
}

void CalibInputPage::CopyToOtherRanges() {
    // Queued behind the points already waiting, so the block it brings back
    // holds them; CalibLogPanel does the copy when it arrives.
    table_.RequestCopy();
    link_.inbox.QueueReadRegisters(reg::kCalibTable, reg::kCalibCount);
}
