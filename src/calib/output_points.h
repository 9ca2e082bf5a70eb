// The page "输出模拟量": the TVCC supply and the DAC as voltage and as
// current output. A set button puts the output at a raw setting X; after the
// user has measured every point and typed the values Y, the output's write
// button stores its points in the calibration table.
#pragma once

#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>

#include "calib/calib_action.h"

namespace vantrel::calib {

// TVCC points are single-precision floats; the DAC points are signed 16-bit
// words, so a value outside -32768..32767 cannot be stored.
enum class OutputEncoding { Floats, Shorts };

struct OutputPoint {
    const char* caption;  // a source text, in messages
    const char* setButton;
    const char* xBox;
    const char* xInitial;
    const char* yBox;
    const char* yInitial;
    SendMode setMode;
};

struct OutputCalib {
    const char* name;  // a source text, in messages
    const char* writeButton;
    std::uint16_t rawReg;  // the set buttons' register
    std::uint16_t calibReg;
    OutputEncoding encoding;
    int pointCount;
    std::array<OutputPoint, 4> points;
};

// The first TVCC set button sends at once, the second through the task slot:
// the two points were always driven this way.
inline constexpr std::array<OutputCalib, 3> kOutputs{{
    {"TVCC",
     "ButtonWriteCalibTVCC",
     reg::kTvccRaw,
     reg::kCalibTvccSet,
     OutputEncoding::Floats,
     2,
     {{{QT_TRANSLATE_NOOP("Calib", "第1点"), "Button15", "EditTVCC_X1", "127", "EditTVCC_Y1",
        "1.26", SendMode::AtOnce},
       {QT_TRANSLATE_NOOP("Calib", "第2点"), "Button18", "EditTVCC_X2", "36", "EditTVCC_Y2", "4.44",
        SendMode::Queued},
       {},
       {}}}},
    {QT_TRANSLATE_NOOP("Calib", "DAC电压"),
     "ButtonDACVolt",
     reg::kDacRawVoltage,
     reg::kCalibDac10V,
     OutputEncoding::Shorts,
     4,
     {{{QT_TRANSLATE_NOOP("Calib", "第1点"), "Button19", "EditDACVolt_X1", "500", "EditDACVolt_Y1",
        "0", SendMode::Queued},
       {QT_TRANSLATE_NOOP("Calib", "第2点"), "Button21", "EditDACVolt_X2", "1500", "EditDACVolt_Y2",
        "0", SendMode::Queued},
       {QT_TRANSLATE_NOOP("Calib", "第3点"), "Button23", "EditDACVolt_X3", "2500", "EditDACVolt_Y3",
        "0", SendMode::Queued},
       {QT_TRANSLATE_NOOP("Calib", "第4点"), "Button25", "EditDACVolt_X4", "3500", "EditDACVolt_Y4",
        "0", SendMode::Queued}}}},
    {QT_TRANSLATE_NOOP("Calib", "DAC电流"),
     "ButtonDACCurr",
     reg::kDacRawCurrent,
     reg::kCalibDac20mA,
     OutputEncoding::Shorts,
     4,
     {{{QT_TRANSLATE_NOOP("Calib", "第1点"), "Button22", "EditDACCurr_X1", "300", "EditDACCurr_Y1",
        "0", SendMode::Queued},
       {QT_TRANSLATE_NOOP("Calib", "第2点"), "Button24", "EditDACCurr_X2", "800", "EditDACCurr_Y2",
        "0", SendMode::Queued},
       {QT_TRANSLATE_NOOP("Calib", "第3点"), "Button26", "EditDACCurr_X3", "2500", "EditDACCurr_Y3",
        "0", SendMode::Queued},
       {QT_TRANSLATE_NOOP("Calib", "第4点"), "Button27", "EditDACCurr_X4", "3500", "EditDACCurr_Y4",
        "0", SendMode::Queued}}}},
}};

struct SetButton {
    const OutputCalib* output = nullptr;
    const OutputPoint* point = nullptr;
};

// By objectName; empty members when the name is no set button.
SetButton FindSetButton(QStringView button);
const OutputCalib* FindWriteButton(QStringView button);

// A set button: the X box as an integer written to the output's register.
// A value outside 0..65535 is refused rather than cut to its low 16 bits.
CalibAction PressSetButton(const OutputCalib& output, const OutputPoint& point,
                           const QString& xText);

// The text of a box by objectName.
using BoxText = std::function<QString(const char* box)>;

// A write button: X1, Y1, X2, Y2 .. converted in this order, every one
// before anything is written; the first that fails is the message.
CalibAction PressWriteButton(const OutputCalib& output, const BoxText& text,
                             QChar decimalPoint = u'.');

}  // namespace vantrel::calib
