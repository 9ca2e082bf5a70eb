// meters --watch: the meters every --interval ms until SIGINT or SIGTERM, as
// text lines, JSON lines or rows of a CSV file. Every line is written whole
// and flushed, so whatever reads it (a pipe, a file) never sees half a row.
#include <chrono>
#include <cmath>
#include <cstdio>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>

#include "command_helpers.h"
#include "readings/meter_log.h"
#include "stop_signals.h"

namespace vantrel::cli {
namespace {

constexpr int kMinIntervalMs = 50;
constexpr int kMaxIntervalMs = 3600 * 1000;

enum class Form { Text, Json, Csv };

QByteArray TextLine(const QDateTime& at, const readings::GpioMeterBlock& block) {
    QStringList cells{at.toString(Qt::ISODateWithMs)};
    for (int i = 0; i < reg::kMeterCount; ++i) {
        cells << readings::FormatMeter(i, block.meters[static_cast<std::size_t>(i)]).trimmed();
    }
    return cells.join(QStringLiteral("  ")).toUtf8() + '\n';
}

// Written by hand, not by QJsonObject, to keep the columns' order.
QByteArray JsonLine(const QDateTime& at, const readings::GpioMeterBlock& block) {
    QByteArray out = "{\"time_utc\":\"" + at.toString(Qt::ISODateWithMs).toLatin1() + '"';
    const QList<QByteArray> columns = readings::MeterLogColumns().split(',');
    for (int i = 0; i < reg::kMeterCount; ++i) {
        const float v = block.meters[static_cast<std::size_t>(i)];
        // JSON has no infinity or NaN.
        out += ",\"" + columns[i + 1] +
               "\":" + (std::isfinite(v) ? readings::ShortestText(v) : QByteArray("null"));
    }
    return out + "}\n";
}

// One whole line to `out`, flushed; false when it could not be written.
bool Put(std::FILE* out, const QByteArray& line) {
    return std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out) ==
               static_cast<std::size_t>(line.size()) &&
           std::fflush(out) == 0;
}

}  // namespace

int RunMetersWatch(const CommandArgs& a, Session& session) {
    const int interval = static_cast<int>(
        ParseNumber(a.Value(QStringLiteral("interval")).value_or(QStringLiteral("1000")),
                    kMinIntervalMs, kMaxIntervalMs, QStringLiteral("--interval"), a.Command()));
    const std::optional<QString> csvPath = a.Value(QStringLiteral("csv"));
    const bool json = a.Flag(QStringLiteral("json"));
    if (csvPath && json) {
        throw UsageError{QStringLiteral("--csv and --json: choose one"), a.Command()};
    }
    if (csvPath && csvPath->isEmpty()) {
        throw UsageError{QStringLiteral("--csv needs a FILE"), a.Command()};
    }
    const Form form = csvPath ? Form::Csv : json ? Form::Json : Form::Text;

    std::FILE* out = stdout;
    std::FILE* file = nullptr;
    if (csvPath) {
        file = std::fopen(QFile::encodeName(*csvPath).constData(), "wb");
        if (file == nullptr) {
            return Refuse(QStringLiteral("cannot write %1").arg(*csvPath));
        }
        out = file;
    }
    const struct Closer {
        std::FILE* f;
        ~Closer() {
            if (f != nullptr) {
                std::fclose(f);
            }
        }
    } closer{file};

    StopSignals stop;
    if (!stop.Ok()) {
        return Refuse(QStringLiteral("cannot watch for SIGINT and SIGTERM"));
    }
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    if (form == Form::Csv &&
        !Put(out, readings::MeterLogHeader({QStringLiteral("interval_ms: %1").arg(interval)}) +
                      readings::MeterLogColumns() + '\n')) {
        return Refuse(QStringLiteral("cannot write %1").arg(*csvPath));
    }

    Reports& got = session.Got();
    int readings = 0;
    int gaps = 0;
    QDateTime last;        // of the last reading
    bool waiting = false;  // a read went unanswered since then
    QDeadlineTimer next(0, Qt::PreciseTimer);
    while (!stop.Raised()) {
        session.WaitUntilDeadline([&] { return stop.Raised(); }, next);
        if (stop.Raised()) {
            break;
        }
        next = QDeadlineTimer(interval, Qt::PreciseTimer);
        got.gpioMeter.reset();
        session.RestartDeadline();
        const auto end = session.RunTask(kTaskRead, [&] {
            session.Inbox().QueueReadRegisters(reg::kGpioMeterBlock, reg::kGpioMeterCount);
        });
        const QDateTime at = QDateTime::currentDateTimeUtc();
        if (end == Session::End::Exception) {
            return session.Fail(end, QStringLiteral("reading ") + Hex4(reg::kGpioMeterBlock), 0);
        }
        if (end != Session::End::Answered || !got.gpioMeter) {
            // Ridden through: the link opens a lost port again by itself.
            if (!waiting) {
                waiting = true;
                PrintError(QStringLiteral("no reading from %1, still trying")
                               .arg(session.GetTarget().Describe()));
            }
            continue;
        }
        // A reading later than its interval and a read's time-out is told
        // once, when the readings come again, as capture --count 0 does.
        const qint64 sinceLast = last.isValid() ? last.msecsTo(at) : 0;
        if (last.isValid() && (waiting || sinceLast > interval + kTaskStepMs)) {
            ++gaps;
            const QString gap =
                QStringLiteral("gap: %1 ms without a reading, from %2 to %3")
                    .arg(sinceLast)
                    .arg(last.toString(Qt::ISODateWithMs), at.toString(Qt::ISODateWithMs));
            PrintError(gap);
            if (form == Form::Csv && !Put(out, "# " + gap.toUtf8() + '\n')) {
                return Refuse(QStringLiteral("cannot write %1").arg(*csvPath));
            }
        }
        waiting = false;
        last = at;
        const QByteArray line = form == Form::Csv ? readings::MeterLogRow(at, got.gpioMeter->meters)
                                : form == Form::Json ? JsonLine(at, *got.gpioMeter)
                                                     : TextLine(at, *got.gpioMeter);
        if (!Put(out, line)) {
            return Refuse(csvPath ? QStringLiteral("cannot write %1").arg(*csvPath)
                                  : QStringLiteral("cannot write the readings"));
        }
        ++readings;
    }
    // The summary goes where it cannot mix with the readings' lines.
    std::FILE* summary = form == Form::Csv ? stdout : stderr;
    Put(summary, QStringLiteral("readings: %1\ngaps: %2\n").arg(readings).arg(gaps).toUtf8());
    return kExitOk;
}

}  // namespace vantrel::cli
