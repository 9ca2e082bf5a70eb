/*
 * Handles the two kinds of button for the analog outputs. Each press looks its button up by name,
 * takes the texts of the boxes that belong to it and passes the resulting action to
 * RunCalibAction, along with the log, the link and the window.
 */
#include "pages/calib_output_page.h"

#include <QLineEdit>

#include "calib/output_points.h"
#include "pages/calib_run.h"
#include "ui_Unitcalib.h"
#include "ui_calib_output_page.h"

namespace calib = vantrel::calib;

CalibOutputPage::CalibOutputPage(const PageContext<Ui::TFormCalib>& context, LogBox& log)
    : Page(context), form_(new Ui::CalibOutputPageForm), log_(log) {
    auto* panel = new QWidget(ui.TabSheet1);
    form_->setupUi(panel);
    ui.layout_TabSheet1->addWidget(panel);
}

CalibOutputPage::~CalibOutputPage() = default;

QString CalibOutputPage::BoxText(const char* box) const {
    return window_.findChild<QLineEdit*>(QLatin1String(box))->text();
}

void CalibOutputPage::PressSet(QStringView button) {
    // The lookup gives an output and one of its points together; a null output means the name is
    // not a set button.
    const calib::SetButton set = calib::FindSetButton(button);
    if (set.output == nullptr) {
        return;
    }
    RunCalibAction(calib::PressSetButton(*set.output, *set.point, BoxText(set.point->xBox)), log_,
                   link_, window_);
}

void CalibOutputPage::PressWrite(QStringView button) {
    const calib::OutputCalib* output = calib::FindWriteButton(button);
    if (output == nullptr) {
        return;
    }
    // A write needs more than one box, so PressWriteButton gets a function and asks for each text
    // by box name.
    RunCalibAction(
        calib::PressWriteButton(
            *output, [this](const char* box) { return BoxText(box); }, SystemDecimalPoint()),
        log_, link_, window_);
}
