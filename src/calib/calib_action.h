// What a button of the calibration window does, worked out without the
// window: the lines for its log, the one write to send, or the message shown
// instead when a box cannot be used.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "registers/register_map.h"

namespace vantrel::calib {

// Queued writes go through the sequencer's task slot; a write sent at once
// is framed and sent by the handler itself.
enum class SendMode { Queued, AtOnce };

struct RegisterWrite {
    std::uint8_t function = reg::kFnWriteMultiple;  // 06H carries words[0] alone
    std::uint16_t reg = 0;
    std::vector<std::uint16_t> words;
    SendMode mode = SendMode::Queued;

    bool operator==(const RegisterWrite&) const = default;
};

// At most one of `write` and `error` is set. An error is shown in the
// window's error box and leaves the log and the instrument untouched.
struct CalibAction {
    QStringList log;
    std::optional<RegisterWrite> write;
    QString error;
};

inline RegisterWrite SingleWrite(std::uint16_t r, std::uint16_t value,
                                 SendMode mode = SendMode::Queued) {
    return {reg::kFnWriteSingle, r, {value}, mode};
}

inline RegisterWrite MultipleWrite(std::uint16_t r, std::vector<std::uint16_t> words) {
    return {reg::kFnWriteMultiple, r, std::move(words), SendMode::Queued};
}

inline CalibAction Refused(QString error) {
    CalibAction a;
    a.error = std::move(error);
    return a;
}

}  // namespace vantrel::calib
