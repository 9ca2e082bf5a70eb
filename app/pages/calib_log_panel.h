// The calibration window's log Memo1 and the row of buttons above it: the
// readout of the calibration table into the log, the fill of both pages'
// boxes from it, calibration mode on and off, and "清屏". The link's lines
// for this window (acknowledgements, exception replies) come here too.
#pragma once

#include <QStringView>
#include <cstdint>

#include "pages/page.h"

class LogBox;

namespace Ui {
class TFormCalib;
}
namespace vantrel::calib {
class CalibTableCopy;
}

class CalibLogPanel final : public Page<Ui::TFormCalib> {
  public:
    // `log` is Memo1; `table` the window's copy of the instrument's table.
    CalibLogPanel(const PageContext<Ui::TFormCalib>& context, LogBox& log,
                  vantrel::calib::CalibTableCopy& table);

    // Button12: a queued read of the whole table; CalibBlock prints it.
    void ReadTable();
    // Button38: the boxes of both pages from the last readout.
    void FillBoxes();
    // Button17 / Button20, by objectName.
    void CalibrationMode(QStringView button);
    // ButtonClear.
    void Clear();

    void Report(const vantrel::LinkReport& report) override;

  private:
    // The reports it shows.
    void LogLine(vantrel::LogTarget target, const QString& text);
    // A readout, and the copy to the other ranges that waited for it.
    void CalibBlock(const vantrel::calib::CalibBlock& block);
    // The end of a read: a waiting copy may need the table read again, or
    // is dropped when its read brought no table.
    void TaskFinished(std::int32_t taskCode, bool answered);

    LogBox& log_;
    vantrel::calib::CalibTableCopy& table_;
};
