/*
 * Puts its form into the tab and starts the reset by passing the fixed name Button13 to
 * RunCalibCommand, which picks the command by that name.
 */
#include "pages/calib_reset_page.h"

#include "pages/calib_run.h"
#include "ui_Unitcalib.h"
#include "ui_calib_reset_page.h"

CalibResetPage::CalibResetPage(const PageContext<Ui::TFormCalib>& context)
    : Page(context), form_(new Ui::CalibResetPageForm) {
    auto* panel = new QWidget(ui.TabSheet2);
    form_->setupUi(panel);
    ui.layout_TabSheet2->addWidget(panel);
}

CalibResetPage::~CalibResetPage() = default;

void CalibResetPage::ResetCalibration() {
    RunCalibCommand(u"Button13", link_, window_);
}
