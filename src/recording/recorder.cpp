#include "recording/recorder.h"

#include <filesystem>
#include <system_error>

#include <QDateTime>
#include <QDir>

namespace vantrel::recording {
namespace {

// How often the free space of the disk is asked for: often enough to stop
// before it runs out, seldom enough to cost nothing.
constexpr auto kFreeCheckInterval = std::chrono::seconds(1);
// The rows a pulled plug can take with it.
constexpr auto kSyncInterval = std::chrono::seconds(1);
// Room asked for a log row: eight numbers and a time take less.
constexpr qint64 kRowRoom = 128;

QString Megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

}  // namespace

Recorder::Recorder(RecordOptions options, const RecordClock& clock)
    : options_(std::move(options)),
      clock_(clock),
      log_(options_.folder, options_.program, options_.log) {}

bool Recorder::Start() {
    if (!QDir().mkpath(options_.folder)) {
        stopMessage_ = QStringLiteral("cannot make the folder %1").arg(options_.folder);
        return false;
    }
    started_ = clock_.Now();
    lastReading_ = started_;
    syncedAt_ = started_;
    recording_ = true;
    stopMessage_.clear();
    if (!RoomFor(0)) {
        return false;
    }
    // The log begins with the recording, so that even a recording without
    // a single reading says when it ran.
    Check(log_.Open(started_));
    return recording_;
}

void Recorder::StopWith(const QString& message) {
    stopMessage_ = message;
    Stop();
}

void Recorder::Stop() {
    if (!recording_) {
        return;
    }
    recording_ = false;
    stopped_ = clock_.Now();
    log_.Close();
}

void Recorder::Check(const WriteResult& r) {
    switch (r.status) {
        case WriteStatus::Ok:
            return;
        case WriteStatus::DiskFull:
            StopWith(QStringLiteral("recording stopped: the disk is full (%1)").arg(r.error));
            return;
        case WriteStatus::Failed:
            StopWith(QStringLiteral("recording stopped: cannot write %1").arg(r.error));
            return;
    }
}

bool Recorder::RoomFor(qint64 bytes) {
    const qint64 total = captureBytes_ + log_.Bytes();
    if (options_.maxBytes > 0 && total + bytes > options_.maxBytes) {
        StopWith(QStringLiteral("recording stopped: %1 MB recorded, the limit is %2 MB")
                     .arg(Megabytes(total), Megabytes(options_.maxBytes)));
        return false;
    }
    const WallTime now = clock_.Now();
    if (!freeCheckedAt_ || now - *freeCheckedAt_ >= kFreeCheckInterval) {
        freeCheckedAt_ = now;
        // Asked of the folder itself: a mount table that does not show the
        // folder's file system (as in a chroot) must not hide a full disk.
        std::error_code error;
        const std::filesystem::space_info disk =
            std::filesystem::space(std::filesystem::path(options_.folder.toStdU16String()), error);
        freeBytes_ = error ? -1 : static_cast<qint64>(disk.available);
    }
    if (freeBytes_ >= 0 && freeBytes_ - bytes < options_.keepFree) {
        StopWith(QStringLiteral("recording stopped: the disk is full (%1 MB free in %2)")
                     .arg(Megabytes(freeBytes_), options_.folder));
        return false;
    }
    return true;
}

QString Recorder::CapturePath(WallTime at) {
    const QDateTime utc = UtcOf(at);
    const QString hour = utc.toString(QStringLiteral("yyyyMMddTHHZ"));
    QDir folder(options_.folder);
    if (!folder.exists(hour) && !folder.mkdir(hour)) {
        return {};
    }
    return folder.filePath(QStringLiteral("%1/capture-%2-%3.csv")
                               .arg(hour, utc.toString(QStringLiteral("yyyyMMddTHHmmsszzzZ")))
                               .arg(captures_, 7, 10, QLatin1Char('0')));
}

void Recorder::AddCapture(capture_file::CaptureHeader header, std::span<const float> ch1,
                          std::span<const float> ch2) {
    if (!recording_) {
        return;
    }
    const qint64 n = captures_++;
    if (n % std::max(1, options_.every) != 0) {
        return;
    }
    const WallTime at = clock_.Now();
    if (!header.capturedUtc.isValid()) {
        header.capturedUtc = UtcOf(at);
    }
    const QByteArray text = capture_file::FormatCapture(header, ch1, ch2);
    if (!RoomFor(text.size())) {
        return;
    }
    const QString path = CapturePath(at);
    if (path.isEmpty()) {
        StopWith(QStringLiteral("recording stopped: cannot make an hour folder in %1")
                     .arg(options_.folder));
        return;
    }
    const WriteResult r = WriteWholeFile(path, text);
    if (r.Ok()) {
        ++captureFiles_;
        captureBytes_ += text.size();
    }
    Check(r);
}

void Recorder::AddMeters(const readings::GpioMeterBlock& block) {
    if (!recording_) {
        return;
    }
    lastReading_ = clock_.Now();
    if (RoomFor(kRowRoom)) {
        Check(log_.Add(lastReading_, block));
    }
}

void Recorder::LinkLost(const QString& why) {
    if (recording_ && !log_.InGap()) {
        ++gaps_;
        Check(log_.GapBegins(clock_.Now(), why));
    }
}

void Recorder::Poll() {
    if (!recording_) {
        return;
    }
    const WallTime now = clock_.Now();
    if (now - syncedAt_ >= kSyncInterval) {
        syncedAt_ = now;
        Check(log_.Sync());
    }
    // Also while nothing is written: the disk may fill from elsewhere, and
    // the free space shown stays current.
    if (recording_ && !RoomFor(0)) {
        return;
    }
    if (!recording_ || log_.InGap()) {
        return;
    }
    const auto silent = now - lastReading_;
    if (silent >= options_.silentAfter) {
        ++gaps_;
        const double seconds = std::chrono::duration<double>(silent).count();
        Check(log_.GapBegins(lastReading_,
                             QStringLiteral("no reading for %1 s").arg(seconds, 0, 'f', 1)));
    }
}

RecordStats Recorder::Stats() const {
    RecordStats s;
    s.captureFiles = captureFiles_;
    s.logFiles = log_.Files();
    s.bytes = captureBytes_ + log_.Bytes();
    const WallTime end = recording_ ? clock_.Now() : stopped_;
    s.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(end - started_);
    s.freeBytes = freeBytes_;
    s.gaps = gaps_;
    return s;
}

}  // namespace vantrel::recording
