// station report: the records of the line's stations read back, as a yield
// table per day and station or as one unit's certificate.
#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include "command_helpers.h"
#include "recording/safe_file.h"
#include "station/report.h"
#include "station/sql_store.h"
#include "station/store_url.h"

namespace vantrel::cli {
namespace {

using station::StoredRun;

// --since DATE: the start of that day, UTC.
std::int64_t SinceMs(const QString& text, const QString& command) {
    // Text that does not parse, or a day that does not exist such as 2023-02-30, gives an invalid
    // QDate and no exception, so the validity test has to come before any use of it.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid()) {
        throw UsageError{QStringLiteral("--since: '%1' is not a date YYYY-MM-DD").arg(text),
                         command};
    }
    // UTC keeps the limit the same on every host: 1970-01-02 becomes 86400000 wherever the command
    // runs.
    return day.startOfDay(Qt::UTC).toMSecsSinceEpoch();
}

// Shared by the CSV and HTML branches; the path is announced only after the whole text was
// written, and a failure becomes the command's exit code through Refuse.
int WriteOut(const QString& path, const QString& text) {
    const recording::WriteResult written = recording::WriteWholeFile(path, text.toUtf8());
    if (!written.Ok()) {
        return Refuse(written.error);
    }
    PrintLine(QStringLiteral("written %1").arg(path));
    return kExitOk;
}

void PrintUnitRuns(const std::vector<StoredRun>& runs) {
    for (const StoredRun& r : runs) {
        PrintLine(QStringLiteral("%1  %2  %3  %4")
                      .arg(station::UtcText(r.header.startedMs),
                           QString::fromStdString(r.header.station),
                           QString::fromLatin1(station::OutcomeWord(r.result)).toUpper(),
                           QString::fromStdString(r.header.cpuId)));
    }
}

}  // namespace

int RunStationReport(const QStringList& args) {
    const CommandArgs a(QStringLiteral("station report"), args,
                        {{QStringLiteral("db"), true},
                         {QStringLiteral("since"), true},
                         {QStringLiteral("unit"), true},
                         {QStringLiteral("csv"), true},
                         {QStringLiteral("html"), true}});
    a.ExpectPositional(0, 0, QString());
    const auto csv = a.Value(QStringLiteral("csv"));
    const auto html = a.Value(QStringLiteral("html"));
    if (csv && html) {
        throw UsageError{QStringLiteral("choose one of --csv and --html"), a.Command()};
    }
    station::RunFilter filter;
    if (const auto since = a.Value(QStringLiteral("since"))) {
        filter.sinceMs = SinceMs(*since, a.Command());
    }
    const auto unit = a.Value(QStringLiteral("unit"));
    // Both spellings reduce to one form before the filter sees them: "12 ab 34" becomes "12AB34".
    if (unit) {
        // As the scan list shows it, or as the calibration file writes it.
        filter.cpuId = unit->toUpper().remove(QLatin1Char(' ')).toStdString();
    }
    std::string error;
    // A missing --db reaches the parser as an empty string; when the parser refuses its input, its
    // reason comes back through error.
    const auto url = station::ParseStoreUrl(
        a.Value(QStringLiteral("db")).value_or(QString()).toStdString(), {}, &error);
    if (!url) {
        throw UsageError{QStringLiteral("--db: ") + QString::fromStdString(error), a.Command()};
    }
    // A report reads what stations wrote: a file that is not there is a
    // wrong --db, not a new database to make.
    if (url->kind == station::StoreUrl::Kind::Sqlite &&
        !QFileInfo::exists(QString::fromStdString(url->path))) {
        return Refuse(
            QStringLiteral("no station records at %1").arg(QString::fromStdString(url->path)));
    }
    std::vector<StoredRun> runs;
    // The store lives only inside this block, so it is gone before any output is made; opening it
    // and reading from it share one handler.
    try {
        station::SqlStore store(*url);
        runs = store.ReadRuns(filter);
    } catch (const station::StoreError& e) {
        return Refuse(QString::fromStdString(e.what()));
    }
    // Only a search for one unit treats no runs as a failure; without --unit an empty result goes
    // on to the yield table.
    if (unit && runs.empty()) {
        return Refuse(QStringLiteral("no run of unit %1 in %2")
                          .arg(QString::fromStdString(filter.cpuId),
                               QString::fromStdString(url->Describe())));
    }
    const auto rows = station::YieldByDayAndStation(runs);
    if (csv) {
        return WriteOut(*csv, station::YieldCsv(rows));
    }
    if (html) {
        // The certificate needs the runs themselves, not the daily rows. With --csv, --unit merely
        // narrows the runs that the yield table counts.
        return WriteOut(*html, unit ? station::CertificateHtml(runs) : station::YieldHtml(rows));
    }
    // On the console a unit gets its list of runs first and then the yield table over those same
    // runs.
    if (unit) {
        PrintUnitRuns(runs);
    }
    PrintText(station::YieldText(rows));
    return kExitOk;
}

}  // namespace vantrel::cli
