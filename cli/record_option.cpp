/*
 * Checks the recording options, then passes what the session reports on to a recorder. Start opens
 * the recording before it registers as the session's observer; captures, meter blocks and link
 * losses then arrive as callbacks, and a timer covers the time between them. After each of these
 * TellIfStopped looks whether the recording has ended by itself. Finish closes it and prints the
 * totals.
 */
#include "record_option.h"

#include <algorithm>

#include "output.h"

namespace vantrel::cli {
namespace {

constexpr int kMaxEvery = 1000000;
constexpr qint64 kMaxMegabytes = 1024LL * 1024;  // a terabyte
// How often a silence of the instrument is looked for.
constexpr int kPollMs = 250;

}  // namespace

std::optional<RecordRequest> ParseRecordOptions(const CommandArgs& a) {
    const std::optional<QString> folder = a.Value(QStringLiteral("record"));
    if (!folder) {
        // Without a folder these two would have no effect, so they are refused rather than
        // ignored.
        for (const char* name : {"every", "max-mb"}) {
            if (a.Value(QString::fromLatin1(name))) {
                throw UsageError{QStringLiteral("--%1 needs --record DIR").arg(QLatin1String(name)),
                                 a.Command()};
            }
        }
        return std::nullopt;
    }
    if (folder->isEmpty()) {
        throw UsageError{QStringLiteral("--record needs a DIR"), a.Command()};
    }
    RecordRequest r;
    r.folder = *folder;
    if (const auto every = a.Value(QStringLiteral("every"))) {
        r.every = static_cast<int>(
            ParseNumber(*every, 1, kMaxEvery, QStringLiteral("--every"), a.Command()));
    }
    if (const auto mb = a.Value(QStringLiteral("max-mb"))) {
        // Megabytes of 1024 * 1024 bytes: 64 becomes 67108864, and the largest allowed gives 2^40,
        // well within qint64. Without the option maxBytes stays 0.
        r.maxBytes = ParseNumber(*mb, 1, kMaxMegabytes, QStringLiteral("--max-mb"), a.Command()) *
                     1024 * 1024;
    }
    return r;
}

// clock_ must stay declared before recorder_, so that it exists when handed over here and is
// destroyed later.
CliRecorder::CliRecorder(const RecordRequest& request, int sampleRateHz)
    : recorder_(
          [&] {
              recording::RecordOptions o;
              o.folder = request.folder;
              o.every = request.every;
              o.maxBytes = request.maxBytes;
              return o;
          }(),
          clock_),
      sampleRateHz_(sampleRateHz) {}

bool CliRecorder::Start(Session& session) {
    if (!recorder_.Start()) {
        PrintError(recorder_.StopMessage());
        return false;
    }
    session.SetObserver(*this);
    poll_.setInterval(kPollMs);
    // Silence brings no callback, so only the timer can notice it; it needs a running event loop.
    QObject::connect(&poll_, &QTimer::timeout, [this] {
        recorder_.Poll();
        TellIfStopped();
    });
    poll_.start();
    return true;
}

void CliRecorder::TellIfStopped() {
    // told_ keeps the timer and later callbacks from repeating the message.
    if (!told_ && !recorder_.Recording() && !recorder_.StopMessage().isEmpty()) {
        told_ = true;
        PrintError(recorder_.StopMessage());
    }
}

void CliRecorder::Captured(const CaptureHandOver& capture) {
    capture_file::CaptureHeader header;
    header.sampleRateHz = sampleRateHz_;
    // A negative depth must become 0 before the cast, or it would turn into a huge size. A depth
    // of 5000 with 4096 samples gives 4096. Only Ch1 sets the bound, so Ch2 must be at least as
    // long.
    const std::size_t depth =
        std::min(static_cast<std::size_t>(std::max(0, capture.Depth())), capture.Ch1().size());
    recorder_.AddCapture(header, std::span(capture.Ch1()).first(depth),
                         std::span(capture.Ch2()).first(depth));
    TellIfStopped();
}

void CliRecorder::Meters(const readings::GpioMeterBlock& block) {
    recorder_.AddMeters(block);
    TellIfStopped();
}

void CliRecorder::LinkLost(const QString& why) {
    recorder_.LinkLost(why);
    TellIfStopped();
}

void CliRecorder::Finish() {
    // Polling ends first, and the totals are read after Stop so they cover the closed recording.
    poll_.stop();
    recorder_.Stop();
    const recording::RecordStats s = recorder_.Stats();
    PrintLine(QStringLiteral("recorded_captures: %1").arg(s.captureFiles));
    PrintLine(QStringLiteral("recorded_logs: %1").arg(s.logFiles));
    PrintLine(QStringLiteral("recorded_bytes: %1").arg(s.bytes));
    PrintLine(QStringLiteral("recorded_gaps: %1").arg(s.gaps));
}

}  // namespace vantrel::cli
