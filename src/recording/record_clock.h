// Wall-clock time for recordings: file names, hour folders, log rows and
// rotation all follow it. A test passes its own clock to run an hour in a
// moment.
#pragma once

#include <chrono>

#include <QDateTime>

namespace vantrel::recording {

using WallTime = std::chrono::system_clock::time_point;

class RecordClock {
  public:
    virtual ~RecordClock() = default;
    virtual WallTime Now() const = 0;
};

class SystemRecordClock final : public RecordClock {
  public:
    WallTime Now() const override { return std::chrono::system_clock::now(); }
};

// To the millisecond, in UTC.
inline QDateTime UtcOf(WallTime t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

}  // namespace vantrel::recording
