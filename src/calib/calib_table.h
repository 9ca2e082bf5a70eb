// The calibration window's copy of the instrument's calibration table and
// the buttons that work on the table as a whole: the readout, the fill of the
// boxes, the copy of range 1 to the other ranges of CH1 and CH2, and the
// commands to 0xBFFF (calibration mode on and off, reset).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "calib/calib_action.h"
#include "calib/calib_block.h"

namespace vantrel::calib {

struct BoxFill {
    const char* box;
    QString text;
};

// What "填充到编辑框" puts in the boxes of both pages: the y values of the
// input points, the X and Y values of the outputs ("%0.3f", the TVCC
// settings "%0.0f", the DAC words signed). The raw x values have no box.
std::vector<BoxFill> FillTexts(const CalibBlock& block);

// Ranges 2..8 of each channel from its range 1: the same x, the y values
// divided by 2^(r - 1).
CalibBlock WithRangesFromRangeOne(const CalibBlock& block);

// The 128 words of the CH1 and CH2 ranges, for 0xC000.
RegisterWrite ChannelRangesWrite(const CalibBlock& block);

// "复制到其他量程" copies the instrument's range 1 as it is at the press,
// not as last read: a point written after the readout would otherwise be put
// back to its old value. The copy therefore waits for a read of the whole
// table, which the caller queues behind every point write queued before it,
// and is done when that block is accepted.
class CalibTableCopy {
  public:
    // A block the instrument sent replaces the copy: the readout to print,
    // then, when a copy waits, its line and its write.
    CalibAction Accept(const CalibBlock& block);

    bool HasBlock() const { return read_; }
    // All zero until a block has been read.
    const CalibBlock& Block() const { return block_; }

    // The press of "复制到其他量程"; the caller queues the read.
    void RequestCopy() { copyWaiting_ = true; }
    bool CopyWaiting() const { return copyWaiting_; }
    // A read of the table ended without a block accepted for the waiting
    // copy (no answer, or one that was not the table): the copy is dropped,
    // and the line that says so.
    QStringList ReadFinished();

  private:
    CalibBlock block_{};
    bool read_ = false;
    bool copyWaiting_ = false;
};

struct CommandButton {
    const char* button;
    const char* caption;
    std::uint16_t value;  // for 0xBFFF
};

inline constexpr std::array<CommandButton, 3> kCommandButtons{{
    {"Button17", "打开校准", reg::kCalibOn},
    {"Button20", "关闭校准", reg::kCalibOff},
    {"Button13", "初始化校准参数", reg::kCalibReset},
}};

RegisterWrite CommandWrite(const CommandButton& button);

}  // namespace vantrel::calib
