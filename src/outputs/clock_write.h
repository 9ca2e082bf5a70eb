// The instrument's real-time clock write: six registers from 0x0180 holding
// year (four digits), month, day, hour, minute and second as plain numbers.
#pragma once

#include <array>
#include <cstdint>

#include <QDateTime>

#include "registers/register_map.h"

namespace vantrel::outputs {

using ClockWords = std::array<std::uint16_t, reg::kClockCount>;

// The words for a local date and time; milliseconds are dropped.
ClockWords ClockWordsFor(const QDateTime& localTime);

}  // namespace vantrel::outputs
