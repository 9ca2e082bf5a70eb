// capture: depth and rate, then K waveform cycles of the link, each capture
// optionally measured, the last one optionally into a capture file and a CSV
// file of its spectrum.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include <QSaveFile>
#include <QScopeGuard>

#include "capture_file/capture_file.h"
#include "commands.h"
#include "measure_output.h"
#include "record_option.h"
#include "registers/register_map.h"
#include "scope/capture_settings.h"
#include "sequencer/sequencer.h"
#include "stop_signals.h"

namespace vantrel::cli {
namespace {

constexpr int kDefaultRateIndex = 12;  // "1M", the list's design selection
constexpr int kMaxCaptures = 1000000;
// A set-up write the link gave up (its request or acknowledgement lost) is
// sent again this many times in all: one lost datagram must not end a run.
constexpr int kSetupAttempts = 3;
// A capture the link discarded (a request unanswered in time, a reply out
// of turn) is fetched again; this many discards in a row end the run.
constexpr int kCaptureAttempts = 4;
constexpr auto kProgressInterval = std::chrono::milliseconds(250);
// With --count 0, captures further apart than this are a gap, told on stderr.
constexpr auto kGap = std::chrono::milliseconds(1000);

// "capture N of K" on stderr, rewritten in place, when stderr is a terminal:
// a long run shows that it moves, a script's log gets nothing.
class Progress {
  public:
    explicit Progress(int count) : count_(count), on_(count > 1 && isatty(STDERR_FILENO) == 1) {}

    void Show(int done) {
        const auto now = std::chrono::steady_clock::now();
        if (!on_ || (shown_ && done < count_ && now - last_ < kProgressInterval)) {
            return;
        }
        last_ = now;
        shown_ = true;
        std::fprintf(stderr, "\rcapture %d of %d", done, count_);
        std::fflush(stderr);
    }
    // Ends the progress line, so that what follows starts on its own line.
    void End() {
        if (shown_) {
            std::fputc('\n', stderr);
            shown_ = false;
        }
    }

  private:
    int count_;
    bool on_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_;
};

// The rate as the oscilloscope's list shows it: "500", "20K", "1M".
QString RateCaption(int hz) {
    if (hz >= 1000000) {
        return QStringLiteral("%1M").arg(hz / 1000000);
    }
    if (hz >= 1000) {
        return QStringLiteral("%1K").arg(hz / 1000);
    }
    return QString::number(hz);
}

int RateIndex(const QString& text) {
    for (int i = 0; i < static_cast<int>(std::size(scope::kSampleRateTable)); ++i) {
        const int hz = scope::kSampleRateTable[i];
        if (text.compare(RateCaption(hz), Qt::CaseInsensitive) == 0 ||
            text == QString::number(hz)) {
            return i;
        }
    }
    QStringList valid;
    for (const int hz : scope::kSampleRateTable) {
        valid << QStringLiteral("%1 (%2 Hz)").arg(RateCaption(hz)).arg(hz);
    }
    throw UsageError{QStringLiteral("--rate: '%1' is not a sample rate of the instrument; valid "
                                    "rates: %2")
                         .arg(text, valid.join(QStringLiteral(", "))),
                     QStringLiteral("capture")};
}

int DepthIndex(const QString& text) {
    QStringList valid;
    for (int i = 0; i < static_cast<int>(std::size(kSampleDepthTable)); ++i) {
        const int depth = kSampleDepthTable[i];
        const QString caption = QStringLiteral("%1K").arg(depth / 1024);
        if (text == QString::number(depth) || text.compare(caption, Qt::CaseInsensitive) == 0) {
            return i;
        }
        valid << QString::number(depth);
    }
    throw UsageError{QStringLiteral("--depth: '%1' is not a sample depth of the instrument; valid "
                                    "depths: %2")
                         .arg(text, valid.join(QStringLiteral(", "))),
                     QStringLiteral("capture")};
}

// Prints each capture's measurements as they come and keeps their
// statistics for the summary; prints none unless --measure is given.
class Measuring {
  public:
    Measuring(bool on, bool json) : on_(on), json_(json) {}

    void Take(Reports& got) {
        for (const Reports::Measured& m : got.measured) {
            if (json_) {
                PrintLine(MeasurementsJson(m.capture, m.values));
            } else {
                for (const QString& line : MeasurementsText(m.capture, m.values)) {
                    PrintLine(line);
                }
            }
            statistics_.Add(m.values);
        }
        got.measured.clear();
    }

    // The run's last lines: the statistics, then "name: value" each; with
    // --json one object that holds them all.
    void PrintSummary(const QList<SummaryFigure>& figures) const {
        if (json_) {
            PrintLine(StatisticsJson(statistics_, figures));
            return;
        }
        if (on_) {
            for (const QString& line : StatisticsText(statistics_)) {
                PrintLine(line);
            }
        }
        for (const SummaryFigure& f : figures) {
            PrintLine(QStringLiteral("%1: %2").arg(f.name).arg(f.value, 0, 'f', f.decimals));
        }
    }

  private:
    bool on_;
    bool json_;
    scope::MeasureStatistics statistics_;
};

scope::SpectrumWindow WindowFrom(const QString& text) {
    if (const auto w = scope::SpectrumWindowFromKey(text.toStdString())) {
        return *w;
    }
    QStringList valid;
    for (const scope::SpectrumWindowInfo& w : scope::kSpectrumWindows) {
        valid << QString::fromLatin1(w.key.data(), static_cast<qsizetype>(w.key.size()));
    }
    throw UsageError{QStringLiteral("--window: '%1' is not a window; valid windows: %2")
                         .arg(text, valid.join(QStringLiteral(", "))),
                     QStringLiteral("capture")};
}

// Opens `path` for writing unless it is empty; prints why it cannot.
bool OpenOutput(const std::optional<QString>& path, std::optional<QSaveFile>& file) {
    if (!path) {
        return true;
    }
    file.emplace(*path);
    if (!file->open(QIODevice::WriteOnly)) {
        PrintError(QStringLiteral("cannot write %1: %2").arg(*path, file->errorString()));
        return false;
    }
    return true;
}

bool CommitOutput(QSaveFile& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        PrintError(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
        return false;
    }
    return true;
}

// Why a run ended after `tries` captures given up in a row (`run`, oldest
// first): the request that had no good reply in each try, as each may have
// been another.
QString GivenUpReason(Session& session, const std::vector<std::uint16_t>& run, int capture,
                      int tries) {
    QStringList regs;
    for (auto it = run.begin(); it != run.begin() + tries; ++it) {
        regs << QString::asprintf("0x%04X", unsigned{*it});
    }
    const bool same = regs.count(regs.value(0)) == regs.size();
    return QStringLiteral("no good reply from %1 to %2 in capture %3 (%4 tries%5): run given up")
        .arg(session.GetTarget().Describe(), same ? regs.value(0) : regs.join(QStringLiteral(", ")))
        .arg(capture)
        .arg(tries)
        .arg(same ? QString() : QStringLiteral(", in that order"));
}

// Captures until a stop signal. A pulled cable or an instrument that stops
// answering is ridden through: the link opens the port again by itself and
// the cycle goes on; each gap is told on stderr, the run ends only when it is
// stopped (or at an exception reply).
int CaptureUntilStopped(Session& session, const StopSignals& stop,
                        std::chrono::steady_clock::time_point start, Measuring& measuring) {
    using Ms = std::chrono::milliseconds;
    Reports& got = session.Got();
    auto last = start;
    int gaps = 0;
    Ms longest{0};
    int serialSeen = got.serialChanges;
    int lostAfter = -1;  // the capture after which the port was lost last
    while (!stop.Raised()) {
        const int before = got.captures;
        session.RestartDeadline();
        const bool progressed = session.WaitUntil([&] {
            return got.captures != before || got.exception.has_value() || stop.Raised() ||
                   got.serialChanges != serialSeen;
        });
        measuring.Take(got);
        if (got.exception) {
            return session.Fail(Session::End::Exception,
                                QStringLiteral("during capture %1").arg(before + 1), 0);
        }
        if (got.serialChanges != serialSeen) {
            serialSeen = got.serialChanges;
            if (got.serial && got.serial->lost) {
                lostAfter = got.captures;
            }
        }
        if (got.captures != before) {
            const Ms gap = std::chrono::duration_cast<Ms>(got.lastCapture - last);
            if (before > 0 && gap >= kGap) {
                ++gaps;
                longest = std::max(longest, gap);
                PrintError(QStringLiteral("gap: %1 ms without a capture, between captures %2 and "
                                          "%3%4")
                               .arg(gap.count())
                               .arg(before)
                               .arg(before + 1)
                               .arg(lostAfter == before
                                        ? QStringLiteral(" (the port was lost and opened "
                                                         "again)")
                                        : QString()));
            }
            last = got.lastCapture;
        } else if (!progressed && !stop.Raised()) {
            PrintError(
                QStringLiteral("no capture for %1 ms, still waiting")
                    .arg(std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - last)
                             .count()));
        }
    }
    measuring.Take(got);
    const double seconds = std::chrono::duration<double>(last - start).count();
    measuring.PrintSummary(
        {{QStringLiteral("captures"), static_cast<double>(got.captures)},
         {QStringLiteral("captures_per_s"), seconds > 0 ? got.captures / seconds : 0.0, 2},
         {QStringLiteral("gaps"), static_cast<double>(gaps)},
         {QStringLiteral("longest_gap_ms"), static_cast<double>(longest.count())}});
    return kExitOk;
}

}  // namespace

int RunCapture(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("capture"), args,
                        {{QStringLiteral("depth"), true},
                         {QStringLiteral("rate"), true},
                         {QStringLiteral("count"), true},
                         {QStringLiteral("csv"), true},
                         {QStringLiteral("measure"), false},
                         {QStringLiteral("json"), false},
                         {QStringLiteral("fft"), true},
                         {QStringLiteral("window"), true},
                         {QStringLiteral("record"), true},
                         {QStringLiteral("every"), true},
                         {QStringLiteral("max-mb"), true}});
    a.ExpectPositional(0, 0, {});
    const int depthIndex =
        a.Value(QStringLiteral("depth")) ? DepthIndex(*a.Value(QStringLiteral("depth"))) : 0;
    const int rateIndex = a.Value(QStringLiteral("rate"))
                              ? RateIndex(*a.Value(QStringLiteral("rate")))
                              : kDefaultRateIndex;
    const int count =
        static_cast<int>(ParseNumber(a.Value(QStringLiteral("count")).value_or(QStringLiteral("1")),
                                     0, kMaxCaptures, QStringLiteral("--count"), a.Command()));
    const std::optional<QString> csvPath = a.Value(QStringLiteral("csv"));
    const std::optional<QString> fftPath = a.Value(QStringLiteral("fft"));
    for (const auto& [path, option] : {std::pair{&csvPath, QStringLiteral("--csv")},
                                       std::pair{&fftPath, QStringLiteral("--fft")}}) {
        if (*path && (*path)->isEmpty()) {
            throw UsageError{QStringLiteral("%1 needs a FILE").arg(option), a.Command()};
        }
        if (*path && count == 0) {
            throw UsageError{QStringLiteral("%1 needs a --count that ends").arg(option),
                             a.Command()};
        }
    }
    const std::optional<RecordRequest> record = ParseRecordOptions(a);
    const bool measure = a.Flag(QStringLiteral("measure"));
    const bool json = a.Flag(QStringLiteral("json"));
    if (json && !measure) {
        throw UsageError{QStringLiteral("--json needs --measure"), a.Command()};
    }
    const std::optional<QString> windowName = a.Value(QStringLiteral("window"));
    if (windowName && !fftPath) {
        throw UsageError{QStringLiteral("--window needs --fft"), a.Command()};
    }
    const scope::SpectrumWindow window =
        windowName ? WindowFrom(*windowName) : scope::SpectrumWindow::Hann;

    // Open the files first: a run that cannot keep its result does not start.
    std::optional<QSaveFile> csv;
    std::optional<QSaveFile> fft;
    if (!OpenOutput(csvPath, csv) || !OpenOutput(fftPath, fft)) {
        return kExitFailed;
    }
    std::optional<StopSignals> stop;
    if (count == 0) {
        stop.emplace();
        if (!stop->Ok()) {
            PrintError(QStringLiteral("cannot watch for SIGINT and SIGTERM"));
            return kExitFailed;
        }
    }

    std::optional<CliRecorder> recorder;
    if (record) {
        recorder.emplace(*record, scope::kSampleRateTable[rateIndex]);
        if (!recorder->Start(session)) {
            return kExitFailed;
        }
    }
    // The recording's summary follows the run's, however the run ends.
    const auto finishRecording = qScopeGuard([&] {
        if (recorder) {
            recorder->Finish();
        }
    });

    LinkSettings settings = session.BaseSettings();
    settings.depthIndex = depthIndex;
    if (!session.Start(settings)) {
        return kExitFailed;
    }
    const struct {
        std::uint16_t reg;
        int index;
    } writes[] = {{reg::kSampleDepth, depthIndex}, {reg::kSampleRate, rateIndex}};
    for (const auto& w : writes) {
        Session::End end = Session::End::NoAnswer;
        // Only a write the link gave up is sent again: an exception is the
        // instrument's answer, and at the deadline the user's limit is reached.
        for (int attempt = 0; attempt < kSetupAttempts && end == Session::End::NoAnswer;
             ++attempt) {
            session.RestartDeadline();
            end = session.WriteRegister(w.reg, static_cast<std::uint16_t>(w.index));
        }
        if (end != Session::End::Answered) {
            return session.Fail(end, QString::asprintf("writing 0x%04X", unsigned{w.reg}),
                                kTaskStepMs);
        }
    }

    const double rateHz = scope::SampleRate(rateIndex);
    if (measure) {
        session.Events().MeasureCaptures(rateHz);
    }
    Measuring measuring(measure, json);
    session.Events().CountCaptures(count == 0 ? std::numeric_limits<int>::max() : count);
    session.Got().exception.reset();
    settings.autoRefresh = true;
    const auto start = std::chrono::steady_clock::now();
    session.Publish(settings);
    if (stop) {
        return CaptureUntilStopped(session, *stop, start, measuring);
    }
    Reports& got = session.Got();
    Progress progress(count);
    while (!got.capturesDone) {
        const int before = got.captures;
        const int discardedBefore = got.discarded;
        session.RestartDeadline();
        const bool progressed = session.WaitUntil([&] {
            return got.captures != before || got.capturesDone || got.exception.has_value() ||
                   got.discarded != discardedBefore;
        });
        measuring.Take(got);
        // A capture that came after four given up does not undo them.
        const bool endedRun = std::ssize(got.longestAbandoned) >= kCaptureAttempts;
        const std::vector<std::uint16_t>& run = endedRun ? got.longestAbandoned : got.abandoned;
        const bool givenUp = std::ssize(run) >= kCaptureAttempts;
        if (got.exception || givenUp || !progressed) {
            progress.End();
        }
        if (got.exception) {
            return session.Fail(Session::End::Exception,
                                QStringLiteral("during capture %1").arg(before + 1), 0);
        }
        if (givenUp) {
            // Only captures made of their own replies count; none of the
            // discarded ones is written out.
            PrintError(GivenUpReason(session, run,
                                     endedRun ? got.longestAbandonedCapture : got.abandonedCapture,
                                     kCaptureAttempts));
            return kExitFailed;
        }
        if (!progressed) {
            return session.Fail(Session::End::Deadline, {}, 0);
        }
        progress.Show(got.captures);
    }
    progress.End();
    measuring.Take(got);
    // The last capture stays in the hand-over (WaveReady set): the cycle
    // waits for it to be given back and so cannot overwrite it while it is
    // written out.
    const double seconds = std::chrono::duration<double>(got.lastCapture - start).count();

    const CaptureHandOver& capture = session.Capture();
    const int depth = capture.Depth();
    if (csv) {
        // The command line sets only the depth and rate; what the panel of
        // the window would add is not known here and is written as unknown.
        capture_file::CaptureHeader header;
        header.sampleRateHz = scope::SampleRate(rateIndex);
        header.capturedUtc = QDateTime::currentDateTimeUtc().addMSecs(
            -std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - got.lastCapture)
                 .count());
        const auto n = static_cast<std::size_t>(depth);
        if (!CommitOutput(*csv,
                          capture_file::FormatCapture(header, std::span(capture.Ch1()).first(n),
                                                      std::span(capture.Ch2()).first(n)))) {
            return kExitFailed;
        }
    }
    if (fft) {
        scope::SpectrumAnalyzer analyzer;
        scope::Spectrum ch1;
        scope::Spectrum ch2;
        const auto n = static_cast<std::size_t>(depth);
        analyzer.Compute(std::span(capture.Ch1()).first(n), rateHz, window, ch1);
        analyzer.Compute(std::span(capture.Ch2()).first(n), rateHz, window, ch2);
        if (!CommitOutput(*fft, SpectrumCsv(ch1, ch2))) {
            return kExitFailed;
        }
    }
    measuring.PrintSummary(
        {{QStringLiteral("captures"), static_cast<double>(got.captures)},
         {QStringLiteral("captures_per_s"), seconds > 0 ? got.captures / seconds : 0.0, 2}});
    return kExitOk;
}

}  // namespace vantrel::cli
