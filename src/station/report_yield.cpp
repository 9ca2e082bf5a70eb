// The yield table of the report.
#include <QDateTime>
#include <QStringList>
#include <map>
#include <set>

#include "station/report.h"

namespace vantrel::station {
namespace {

// RFC 4180: a field with a comma, quote or line break is quoted, its quotes
// doubled. A field that a spreadsheet would take for a formula gets a
// leading apostrophe, as a station name is typed by whoever sets it up.
QString CsvField(const QString& text) {
    QString field = text;
    // The apostrophe goes on before the quoting below, so it ends up inside the quotes: =A,"B"
    // becomes '=A,"B" and is then written as "'=A,""B""". The check for an empty field comes first
    // because front() needs at least one character.
    if (!field.isEmpty() && QStringLiteral("=+-@").contains(field.front())) {
        field.prepend(QLatin1Char('\''));
    }
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
        field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
        // Doubling comes before the outer quotes are added, or those would be doubled too.
        field.replace(QLatin1Char('"'), QLatin1String("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

// The order is shared with Cells(): the nth heading names the nth cell. YieldText() also sizes its
// width list by this one, so a new column goes into both at the same place.
const QStringList& Headings() {
    static const QStringList h{QStringLiteral("day"),
                               QStringLiteral("station"),
                               QStringLiteral("units"),
                               QStringLiteral("runs"),
                               QStringLiteral("passed"),
                               QStringLiteral("failed"),
                               QStringLiteral("interrupted"),
                               QStringLiteral("first pass"),
                               QStringLiteral("first-pass yield"),
                               QStringLiteral("units passed"),
                               QStringLiteral("yield")};
    return h;
}

QStringList Cells(const YieldRow& r) {
    return {r.day,
            r.station,
            QString::number(r.units),
            QString::number(r.runs),
            QString::number(r.passed),
            QString::number(r.failed),
            QString::number(r.interrupted),
            QString::number(r.firstPass),
            YieldPercent(r.firstPass, r.units),
            QString::number(r.unitsPassed),
            YieldPercent(r.unitsPassed, r.units)};
}

}  // namespace

// The 100.0 keeps the division out of integers: 7 of 9 gives "77.8%". A whole of 0 has no
// percentage and gives a dash.
QString YieldPercent(int part, int whole) {
    return whole == 0 ? QStringLiteral("-")
                      : QString::number(100.0 * part / whole, 'f', 1) + QLatin1Char('%');
}

// Milliseconds are dropped, not rounded: 1500 gives "1970-01-01 00:00:01 UTC".
QString UtcText(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" UTC");
}

// Groups the runs by UTC day and station and tells units apart by CPU ID within a group, so a unit
// run on two days counts as a unit on both. A unit that fails at 09:00 and passes at 10:00 gives
// runs 2, units 1, first pass 0 and units passed 1: a first-pass yield of 0.0% and a yield of
// 100.0%.
std::vector<YieldRow> YieldByDayAndStation(const std::vector<StoredRun>& runs) {
    struct Group {
        YieldRow row;
        // Per unit: the start of its first run here and whether that passed.
        std::map<std::string, std::pair<std::int64_t, bool>> first;
        std::set<std::string> passedUnits;
    };
    std::map<std::pair<QString, QString>, Group> groups;
    for (const StoredRun& run : runs) {
        const QString day = QDateTime::fromMSecsSinceEpoch(run.header.startedMs, Qt::UTC)
                                .toString(QStringLiteral("yyyy-MM-dd"));
        const QString station = QString::fromStdString(run.header.station);
        Group& g = groups[{day, station}];
        g.row.day = day;
        g.row.station = station;
        ++g.row.runs;
        const bool pass = run.result == Outcome::Pass;
        if (pass) {
            ++g.row.passed;
            g.passedUnits.insert(run.header.cpuId);
        } else if (run.result == Outcome::Interrupted) {
            // An interrupted run still counts in `runs`, and if it is the unit's earliest in the
            // group, the unit has no first pass.
            ++g.row.interrupted;
        } else {
            // Takes every other outcome, so passed, failed and interrupted add up to runs.
            ++g.row.failed;
        }
        const auto [it, added] = g.first.try_emplace(run.header.cpuId, run.header.startedMs, pass);
        // The runs may come in any order: an earlier start replaces the one kept. Of two runs with
        // the same start, the one met first stays.
        if (!added && run.header.startedMs < it->second.first) {
            it->second = {run.header.startedMs, pass};
        }
    }
    std::vector<YieldRow> rows;
    // The map is sorted by its key, and yyyy-MM-dd sorts as text in date order, so the rows come
    // out by day and then by station.
    for (auto& [key, g] : groups) {
        g.row.units = static_cast<int>(g.first.size());
        for (const auto& [cpu, first] : g.first) {
            g.row.firstPass += first.second ? 1 : 0;
        }
        g.row.unitsPassed = static_cast<int>(g.passedUnits.size());
        rows.push_back(g.row);
    }
    return rows;
}

QString YieldCsv(const std::vector<YieldRow>& rows) {
    // The headings skip CsvField() as none of them holds a character it would act on. Without
    // rows, this line is the whole output.
    QString out = Headings().join(QLatin1Char(',')) + QLatin1String("\r\n");
    for (const YieldRow& r : rows) {
        QStringList fields;
        for (const QString& cell : Cells(r)) {
            fields << CsvField(cell);
        }
        out += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return out;
}

QString YieldText(const std::vector<YieldRow>& rows) {
    std::vector<QStringList> table{Headings()};
    for (const YieldRow& r : rows) {
        table.push_back(Cells(r));
    }
    // A first pass finds the widest cell of each column, headings included, since the padding
    // below needs the final widths.
    std::vector<qsizetype> width(static_cast<std::size_t>(Headings().size()), 0);
    for (const QStringList& line : table) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            width[static_cast<std::size_t>(i)] =
                std::max(width[static_cast<std::size_t>(i)], line[i].size());
        }
    }
    QString out;
    for (const QStringList& line : table) {
        QStringList padded;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Names to the left, numbers to the right.
            const auto w = static_cast<int>(width[static_cast<std::size_t>(i)]);
            padded << (i < 2 ? line[i].leftJustified(w) : line[i].rightJustified(w));
        }
        QString text = padded.join(QStringLiteral("  "));
        while (text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
        out += text + QLatin1Char('\n');
    }
    return out;
}

}  // namespace vantrel::station
