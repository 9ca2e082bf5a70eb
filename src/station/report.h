// What a line reads back from its station records: a certificate per unit
// (HTML that prints well to PDF) and the yield per day and station (CSV,
// HTML, or plain text for a terminal). Every recorded text is escaped for
// the format it goes into.
#pragma once

#include <QString>
#include <vector>

#include "station/sql_store.h"

namespace vantrel::station {

// One day (UTC, from the runs' start) at one station.
struct YieldRow {
    QString day;  // "2026-12-31"
    QString station;
    int units = 0;  // different CPU IDs
    int runs = 0;
    int passed = 0;  // runs
    int failed = 0;
    int interrupted = 0;
    int firstPass = 0;    // units whose first run of the day there passed
    int unitsPassed = 0;  // units with a passing run that day there
};

// Rows by day, then station; runs in any order.
std::vector<YieldRow> YieldByDayAndStation(const std::vector<StoredRun>& runs);

QString YieldCsv(const std::vector<YieldRow>& rows);
QString YieldHtml(const std::vector<YieldRow>& rows);
QString YieldText(const std::vector<YieldRow>& rows);

// The certificate of one unit from its runs, oldest first: the last run in
// full (identity, firmware, calibration as found and as left, every
// measurement against its limits) and the earlier runs in a list.
QString CertificateHtml(const std::vector<StoredRun>& unitRuns);

// "87.5%" of a yield row; "-" when there is no unit.
QString YieldPercent(int part, int whole);

// "2026-12-31 08:15:02 UTC".
QString UtcText(std::int64_t ms);

}  // namespace vantrel::station
