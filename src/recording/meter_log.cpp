/*
 * Writes meter rows and gap notes to a series of CSV files. Both go through Line, which begins a
 * new file when none is open, the size limit would be passed or the clock period has changed. Add
 * closes an open gap before its row, and GapBegins and GapEnds share inGap_ and gapFrom_, so that
 * each gap gets one pair of lines. A failed write is returned to the caller.
 */
#include "recording/meter_log.h"

#include <charconv>

#include <QDateTime>
#include <QDir>

namespace vantrel::recording {
namespace {

// Numbers whole periods since the epoch: with 3600 s, second 7509 is in period 2 and second 10800
// begins period 3. A period below 1 s counts as 1 s, which avoids dividing by zero.
std::int64_t PeriodOf(WallTime t, std::chrono::seconds period) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch());
    return s.count() / std::max<std::int64_t>(1, period.count());
}

}  // namespace

QString IsoUtc(WallTime t) {
    return UtcOf(t).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString CompactUtc(WallTime t) {
    return UtcOf(t).toString(QStringLiteral("yyyyMMddTHHmmssZ"));
}

MeterLog::MeterLog(QString folder, QString program, MeterLogLimits limits)
    : folder_(std::move(folder)), program_(std::move(program)), limits_(limits) {}

WriteResult MeterLog::Begin(WallTime at) {
    if (file_.IsOpen()) {
        // What was written stays; a failed sync shows up on the next write.
        file_.Sync();
        // Bytes() adds the current file's size to closedBytes_, so this file's share must be saved
        // before another takes its place.
        closedBytes_ += file_.Size();
        file_.Close();
    }
    QString name = QStringLiteral("meters-%1.csv").arg(CompactUtc(at));
    // Two files begun within a second (a tiny size limit) get a number.
    for (int n = 2; QDir(folder_).exists(name); ++n) {
        name = QStringLiteral("meters-%1-%2.csv").arg(CompactUtc(at)).arg(n);
    }
    // Units and columns are fixed texts, so a change in the meters' number or order must be made
    // in both.
    const QByteArray header = QStringLiteral(
                                  "# vantrel meter log\n"
                                  "# program: %1\n"
                                  "# started: %2\n"
                                  "# units: V, V, V, mA, V, mA, kOhm, degC\n"
                                  "%3\n")
                                  .arg(program_, IsoUtc(at), QLatin1String(kMeterColumns))
                                  .toUtf8();
    WriteResult r = file_.Create(QDir(folder_).filePath(name), header);
    // A file that could not be created is not counted and leaves period_ as it was.
    if (r.Ok()) {
        ++files_;
        period_ = PeriodOf(at, limits_.period);
    }
    return r;
}

WriteResult MeterLog::Line(WallTime at, const QByteArray& line) {
    // A line that exactly reaches maxBytes still fits. The size is not tested again after Begin,
    // so a line too long for the limit goes into a new file rather than starting files without
    // end.
    const bool full = file_.Size() + line.size() > limits_.maxBytes;
    if (!file_.IsOpen() || full || PeriodOf(at, limits_.period) != period_) {
        WriteResult r = Begin(at);
        if (!r.Ok()) {
            return r;
        }
    }
    return file_.Append(line);
}

WriteResult MeterLog::Add(WallTime at, const readings::GpioMeterBlock& block) {
    // The gap's end line has to stand before the first row after it.
    if (inGap_) {
        WriteResult r = GapEnds(at);
        if (!r.Ok()) {
            return r;
        }
    }
    QByteArray row = IsoUtc(at).toLatin1();
    char number[32];
    for (const float value : block.meters) {
        row.append(',');
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        row.append(number, end - number);
    }
    row.append('\n');
    WriteResult r = Line(at, row);
    // Gap lines also pass through Line, so rows are counted here and not there.
    if (r.Ok()) {
        ++rows_;
    }
    return r;
}

WriteResult MeterLog::GapBegins(WallTime at, const QString& why) {
    // A second call keeps the first start time and reason.
    if (inGap_) {
        return {};
    }
    inGap_ = true;
    // May lie before the present: for a silent instrument the recorder passes the time of the last
    // reading, so the gap is measured from there.
    gapFrom_ = at;
    return Line(at, QStringLiteral("# gap from %1: %2\n").arg(IsoUtc(at), why).toUtf8());
}

WriteResult MeterLog::GapEnds(WallTime at) {
    if (!inGap_) {
        return {};
    }
    // Cleared before the write, so the gap counts as over even when its end line fails.
    inGap_ = false;
    const double seconds = std::chrono::duration<double>(at - gapFrom_).count();
    return Line(at, QStringLiteral("# gap end %1: %2 s without readings\n")
                        .arg(IsoUtc(at))
                        .arg(seconds, 0, 'f', 3)
                        .toUtf8());
}

}  // namespace vantrel::recording
