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

// How a read of the table ended for a waiting copy: the lines to log, and
// whether the table must be read again.
struct ReadEnd {
    QStringList log;
    bool readAgain = false;
};

// "复制到其他量程" copies the instrument's range 1 as it is at the press,
// not as last read: a point written after the readout would otherwise be put
// back to its old value. The copy therefore waits for a read of the whole
// table, which the caller queues behind every point write queued before it,
// and is done when that block is accepted.
//
// A readout asked for earlier may still be on its way then: its block can
// predate a point written since. So a copy pressed while a read is out lets
// the next block pass as a readout only and, when that read ends, has the
// table read once more. Reads end in the order they were asked for, and a
// read queued while another waits untaken replaces it, so the block of that
// second read is one asked for after every point.
class CalibTableCopy {
  public:
    // A block the instrument sent replaces the copy: the readout to print,
    // then, when a copy waits for this block, its line and its write.
    CalibAction Accept(const CalibBlock& block);

    // All zero until a block has been read.
    const CalibBlock& Block() const { return block_; }

    // "读校准参数" queued a read.
    void ReadQueued() { readOut_ = true; }
    // The press of "复制到其他量程"; the caller queues the read.
    void RequestCopy();
    // A read of the table ended, answered or not; it comes after its block.
    // A copy pressed while that read was out has the table read again; one
    // whose own read brought no table (no answer, or not the table) is
    // dropped with a line.
    ReadEnd ReadEnded();

  private:
    CalibBlock block_{};
    bool readOut_ = false;  // a read asked for has not ended yet
    bool copyWaiting_ = false;
    bool passOneRead_ = false;  // the next read to end was asked for before the copy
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
