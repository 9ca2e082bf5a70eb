// The page "输入模拟量": one button per calibration point of every analog
// input. A press pairs the input's raw ADC reading (x) with the true value
// typed into the point's box (y), logs the pair and writes both floats into
// that point's place in the calibration table.
#pragma once

#include <QStringView>
#include <array>
#include <cstdint>

#include "calib/calib_action.h"
#include "readings/live_readings.h"

namespace vantrel::calib {

// Index into the raw ADC readings of the 0x0040 block.
enum class AdcInput { Ch1, Ch2, LoadVolt, LoadCurr, TvccVolt, TvccCurr, Ntc };

struct InputPoint {
    const char* button;
    const char* caption;
    AdcInput input;
    const char* box;          // holds y
    const char* initialText;  // of the box
    std::uint16_t reg;        // x at reg, y at reg + 2
    const char* logLabel;     // a source text; the log line is "<label>: x<n>=<x>, y<n>=<y>"
    int point;                // n
};

// Both load-current ranges take the one load-current reading: the range in
// force is the one chosen on the main window. "10,0" of the third NTC point
// is no number where the decimal separator is ".".
inline constexpr std::array<InputPoint, 24> kInputPoints{{
    {"ButtonWriteCH1", "校准点1", AdcInput::Ch1, "EditCH1Volt_X1", "0", 0xC000,
     QT_TRANSLATE_NOOP("Calib", "CH1电压校准点1"), 1},
    {"Button1", "校准点2", AdcInput::Ch1, "EditCH1Volt_X2", "10.0", 0xC004,
     QT_TRANSLATE_NOOP("Calib", "CH1电压校准点2"), 2},
    {"Button2", "校准点1", AdcInput::Ch2, "EditCH2Volt_X1", "0", 0xC040,
     QT_TRANSLATE_NOOP("Calib", "CH2电压校准点1"), 1},
    {"Button3", "校准点2", AdcInput::Ch2, "EditCH2Volt_X2", "10.0", 0xC044,
     QT_TRANSLATE_NOOP("Calib", "CH2电压校准点2"), 2},
    {"Button4", "校准点1", AdcInput::LoadVolt, "EditLoadVolt1", "0", 0xC080,
     QT_TRANSLATE_NOOP("Calib", "负载电压校准点1"), 1},
    {"Button5", "校准点2", AdcInput::LoadVolt, "EditLoadVolt2", "10.0", 0xC084,
     QT_TRANSLATE_NOOP("Calib", "负载电压校准点2"), 2},
    {"Button6", "第1点", AdcInput::LoadCurr, "EditLoadCurr1_X1", "0", 0xC088,
     QT_TRANSLATE_NOOP("Calib", "负载电流1校准点1"), 1},
    {"Button7", "第2点", AdcInput::LoadCurr, "EditLoadCurr1_X2", "10.0", 0xC08C,
     QT_TRANSLATE_NOOP("Calib", "负载电流1校准点2"), 2},
    {"Button30", "第3点", AdcInput::LoadCurr, "EditLoadCurr1_X3", "0", 0xC090,
     QT_TRANSLATE_NOOP("Calib", "负载电流1校准点3"), 3},
    {"Button31", "第4点", AdcInput::LoadCurr, "EditLoadCurr1_X4", "10.0", 0xC094,
     QT_TRANSLATE_NOOP("Calib", "负载电流1校准点4"), 4},
    {"Button32", "第1点", AdcInput::LoadCurr, "EditLoadCurr2_X1", "0", 0xC098,
     QT_TRANSLATE_NOOP("Calib", "负载电流2校准点1"), 1},
    {"Button33", "第2点", AdcInput::LoadCurr, "EditLoadCurr2_X2", "10.0", 0xC09C,
     QT_TRANSLATE_NOOP("Calib", "负载电流2校准点2"), 2},
    {"Button34", "第3点", AdcInput::LoadCurr, "EditLoadCurr2_X3", "0", 0xC0A0,
     QT_TRANSLATE_NOOP("Calib", "负载电流2校准点3"), 3},
    {"Button35", "第4点", AdcInput::LoadCurr, "EditLoadCurr2_X4", "10.0", 0xC0A4,
     QT_TRANSLATE_NOOP("Calib", "负载电流2校准点4"), 4},
    {"Button8", "校准点1", AdcInput::TvccVolt, "EditTVCCVolt1", "0", 0xC0A8,
     QT_TRANSLATE_NOOP("Calib", "TVCC电压校准点1"), 1},
    {"Button9", "校准点2", AdcInput::TvccVolt, "EditTVCCVolt2", "10.0", 0xC0AC,
     QT_TRANSLATE_NOOP("Calib", "TVCC电压校准点2"), 2},
    {"Button28", "第1点", AdcInput::TvccCurr, "EditTVCCCurr_X1", "0", 0xC0B0,
     QT_TRANSLATE_NOOP("Calib", "TVCC电流校准点1"), 1},
    {"Button29", "第2点", AdcInput::TvccCurr, "EditTVCCCurr_X2", "10.0", 0xC0B4,
     QT_TRANSLATE_NOOP("Calib", "TVCC电流校准点2"), 2},
    {"Button36", "第3点", AdcInput::TvccCurr, "EditTVCCCurr_X3", "0", 0xC0B8,
     QT_TRANSLATE_NOOP("Calib", "TVCC电流校准点3"), 3},
    {"Button37", "第4点", AdcInput::TvccCurr, "EditTVCCCurr_X4", "10.0", 0xC0BC,
     QT_TRANSLATE_NOOP("Calib", "TVCC电流校准点4"), 4},
    {"Button16", "校准点1", AdcInput::Ntc, "EditNTCRes1", "0", 0xC0D8,
     QT_TRANSLATE_NOOP("Calib", "NTC电阻准点1"), 1},
    {"Button11", "校准点2", AdcInput::Ntc, "EditNTCRes2", "0.02", 0xC0DC,
     QT_TRANSLATE_NOOP("Calib", "NTC电阻准点2"), 2},
    {"Button39", "校准点3", AdcInput::Ntc, "EditNTCRes3", "10,0", 0xC0E0,
     QT_TRANSLATE_NOOP("Calib", "NTC电阻准点3"), 3},
    {"Button40", "校准点4", AdcInput::Ntc, "EditNTCRes4", "100.0", 0xC0E4,
     QT_TRANSLATE_NOOP("Calib", "NTC电阻准点4"), 4},
}};

// The point of a button's objectName, or nullptr.
const InputPoint* FindInputPoint(QStringView button);

// A press: x is the reading held now (0 before the first 0x0040 block), y
// the box's text. A text that is no number gives the conversion error and
// neither a log line nor a write.
CalibAction PressInputPoint(const InputPoint& point, const readings::AdcValues& adc,
                            const QString& boxText, QChar decimalPoint = u'.');

}  // namespace vantrel::calib
