/*
 * Ties the link's reports to the calibration window's log and boxes. ReadTable queues a read of
 * the table; the block comes back through Report to CalibBlock, which hands it to table_ and runs
 * the action that results, and the end of the read reaches TaskFinished. The input page works on
 * the same table_, so a copy requested there is carried on here.
 */
#include "pages/calib_log_panel.h"

#include <QLineEdit>

#include "calib/calib_table.h"
#include "link_shared.h"
#include "log_box.h"
#include "pages/calib_run.h"
#include "ui_Unitcalib.h"

namespace calib = vantrel::calib;
namespace reg = vantrel::reg;

CalibLogPanel::CalibLogPanel(const PageContext<Ui::TFormCalib>& context, LogBox& log,
                             calib::CalibTableCopy& table)
    : Page(context), log_(log), table_(table) {}

void CalibLogPanel::ReadTable() {
    table_.ReadQueued();
    link_.inbox.QueueReadRegisters(reg::kCalibTable, reg::kCalibCount);
}

void CalibLogPanel::FillBoxes() {
    // Works from the block table_ already holds and queues no read. The search starts at the
    // window, so it reaches boxes on either page.
    for (const calib::BoxFill& f : calib::FillTexts(table_.Block())) {
        window_.findChild<QLineEdit*>(QLatin1String(f.box))->setText(f.text);
    }
}

void CalibLogPanel::CalibrationMode(QStringView button) {
    RunCalibCommand(button, link_, window_);
}

void CalibLogPanel::Clear() {
    ui.Memo1->clear();
}

void CalibLogPanel::LogLine(vantrel::LogTarget target, const QString& text) {
    // Lines meant for another target are left alone.
    if (target == vantrel::LogTarget::Calib) {
        log_.Add(text);
    }
}

void CalibLogPanel::CalibBlock(const calib::CalibBlock& block) {
    RunCalibAction(table_.Accept(block), log_, link_, window_);
}

// The answered flag is not used: table_ itself decides from its own state what the end of a read
// means.
void CalibLogPanel::TaskFinished(std::int32_t taskCode, bool) {
    if (taskCode != vantrel::kTaskRead) {
        return;
    }
    const calib::ReadEnd end = table_.ReadEnded();
    for (const QString& line : end.log) {
        log_.Add(line);
    }
    // The communication thread waits while this report is handed over, so
    // the read queued here replaces the copy's own read if that still waits.
    if (end.readAgain) {
        link_.inbox.QueueReadRegisters(reg::kCalibTable, reg::kCalibCount);
    }
}

// Each handler's parameter type names the kind of report it takes.
void CalibLogPanel::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report, [this](const vantrel::report::LogLine& r) { LogLine(r.target, r.text); },
        [this](const vantrel::report::CalibBlock& r) { CalibBlock(r.block); },
        [this](const vantrel::report::TaskFinished& r) { TaskFinished(r.taskCode, r.answered); });
}
