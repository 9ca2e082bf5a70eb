/*
 * Splits a local date and time into clock words, whose order in the braces is the register order;
 * the date and time must be valid.
 */
#include "outputs/clock_write.h"

namespace vantrel::outputs {

ClockWords ClockWordsFor(const QDateTime& localTime) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return {static_cast<std::uint16_t>(d.year()),   static_cast<std::uint16_t>(d.month()),
            static_cast<std::uint16_t>(d.day()),    static_cast<std::uint16_t>(t.hour()),
            static_cast<std::uint16_t>(t.minute()), static_cast<std::uint16_t>(t.second())};
}

}  // namespace vantrel::outputs
