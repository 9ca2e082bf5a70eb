// The one-shot writes of the DC voltage (0x0081), DC current (0x0083) and
// TVCC supply (0x0085) pages, each queued as a single-register task.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace vantrel::outputs {

struct RegisterWrite {
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
};

// The write to queue, or a message saying why nothing is queued. Neither is
// set when the control asks for no write at all (an empty TVCC text).
struct OutputWrite {
    std::optional<RegisterWrite> write;
    QString error;
};

// Text that is not an integer writes 0, as the edits always did; an integer
// outside signed 16 bits is refused rather than wrapped to its lower bits.
OutputWrite DcVoltageWrite(const QString& millivolts);
// The same with unsigned 16 bits.
OutputWrite DcCurrentWrite(const QString& microamperes);
// Volts held in single precision, times 1000, truncated toward zero: "3.3"
// writes 3299. A text that is not a number, or millivolts outside unsigned
// 16 bits, are refused.
OutputWrite TvccWrite(const QString& volts);

}  // namespace vantrel::outputs
