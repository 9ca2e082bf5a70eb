// A recording into a folder: every capture (or every Nth) as its own
// capture file in a folder per hour of the clock, every meter reading as a
// row of the meter log, and the times without readings as gap lines. It
// stops by itself, with a message, when the disk is full or the size limit
// is reached; whatever else happens to the link, it goes on.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include <QString>

#include "capture_file/capture_file.h"
#include "readings/live_readings.h"
#include "recording/meter_log.h"
#include "recording/record_clock.h"

namespace vantrel::recording {

struct RecordOptions {
    QString folder;
    int every = 1;                       // record captures 1, 1 + every, 1 + 2 * every, ...
    qint64 maxBytes = 0;                 // all files together; 0: no limit
    qint64 keepFree = 16 * 1024 * 1024;  // the disk counts as full below this
    MeterLogLimits log;
    // No meter reading for this long is a gap.
    std::chrono::milliseconds silentAfter{2000};
    QString program = QString::fromLatin1(capture_file::kProgramVersion);
};

struct RecordStats {
    int captureFiles = 0;
    int logFiles = 0;
    qint64 bytes = 0;
    std::chrono::milliseconds elapsed{0};
    qint64 freeBytes = -1;  // on the recording's disk, -1 when unknown
    int gaps = 0;
};

class Recorder {
  public:
    Recorder(RecordOptions options, const RecordClock& clock);

    // Makes the folder and the first meter log. False, with the reason in
    // StopMessage(), when it cannot.
    bool Start();
    // The capture of both channels that just arrived; `header` without a
    // capture time gets the clock's.
    void AddCapture(capture_file::CaptureHeader header, std::span<const float> ch1,
                    std::span<const float> ch2);
    void AddMeters(const readings::GpioMeterBlock& block);
    // The link's reports: the port lost, the instrument not answering. The
    // gap it opens ends with the next reading.
    void LinkLost(const QString& why);
    // Call now and then: a silence without a report from the link is a gap
    // too, and the log's rows go to the disk at most a second after they came.
    void Poll();
    void Stop();

    bool Recording() const { return recording_; }
    // Why it stopped by itself (empty when it did not).
    const QString& StopMessage() const { return stopMessage_; }
    RecordStats Stats() const;
    const QString& Folder() const { return options_.folder; }

  private:
    void Check(const WriteResult& r);
    bool RoomFor(qint64 bytes);
    void StopWith(const QString& message);
    QString CapturePath(WallTime at);

    RecordOptions options_;
    const RecordClock& clock_;
    MeterLog log_;
    bool recording_ = false;
    QString stopMessage_;
    WallTime started_{};
    WallTime stopped_{};
    WallTime lastReading_{};
    std::optional<WallTime> freeCheckedAt_;
    WallTime syncedAt_{};
    qint64 freeBytes_ = -1;
    qint64 captures_ = 0;  // seen, recorded or not
    int captureFiles_ = 0;
    qint64 captureBytes_ = 0;
    int gaps_ = 0;
};

}  // namespace vantrel::recording
