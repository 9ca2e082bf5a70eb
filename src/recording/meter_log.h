// The meter log of a recording: CSV files of one timestamped row per meter
// reading, each opened with a "#" header and a column line, a new file
// begun when the current one reaches its size or its period of the clock
// ends. A time without readings (the port lost, the instrument silent) is
// a "# gap" line where its rows would be.
#pragma once

#include <chrono>

#include <QString>

#include "readings/live_readings.h"
#include "recording/record_clock.h"
#include "recording/safe_file.h"

namespace vantrel::recording {

inline constexpr char kMeterColumns[] =
    "time_utc,ch1_v,ch2_v,load_v,load_ma,tvcc_v,tvcc_ma,ntc_kohm,ntc_degc";

struct MeterLogLimits {
    qint64 maxBytes = 16 * 1024 * 1024;
    // Files begin at whole periods of the clock (every hour at :00 for an
    // hour), so a day of files lines up with the hours.
    std::chrono::seconds period{3600};
};

// "2026-12-31T16:05:09.042Z".
QString IsoUtc(WallTime t);
// "20261231T160509Z", for file names.
QString CompactUtc(WallTime t);

class MeterLog {
  public:
    MeterLog(QString folder, QString program, MeterLogLimits limits);

    // The first file, before any row.
    WriteResult Open(WallTime at) { return Begin(at); }
    // A row for `block` read at `at`, after the first file's header or a
    // new file's when this one is full or its period is over.
    WriteResult Add(WallTime at, const readings::GpioMeterBlock& block);
    // "# gap from T: WHY" and, once readings come again, "# gap end T: S s".
    WriteResult GapBegins(WallTime at, const QString& why);
    WriteResult GapEnds(WallTime at);
    bool InGap() const { return inGap_; }
    // Puts the rows so far on the disk.
    WriteResult Sync() { return file_.IsOpen() ? file_.Sync() : WriteResult{}; }
    void Close() { file_.Close(); }

    int Files() const { return files_; }
    qint64 Rows() const { return rows_; }
    // Bytes of every file this log wrote.
    qint64 Bytes() const { return closedBytes_ + file_.Size(); }

  private:
    WriteResult Line(WallTime at, const QByteArray& line);
    WriteResult Begin(WallTime at);

    QString folder_;
    QString program_;
    MeterLogLimits limits_;
    AppendFile file_;
    std::int64_t period_ = -1;  // the period of the current file
    int files_ = 0;
    qint64 rows_ = 0;
    qint64 closedBytes_ = 0;
    bool inGap_ = false;
    WallTime gapFrom_{};
};

}  // namespace vantrel::recording
