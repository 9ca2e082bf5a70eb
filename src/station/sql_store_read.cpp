// Reading runs back, for the reports and the station page.
#include <QSqlDatabase>
#include <QSqlQuery>

#include "station/sql_query.h"
#include "station/sql_store.h"

namespace vantrel::station {
namespace {

// A NULL column gives an empty string, so the callers cannot tell the two apart.
std::string S(const QVariant& value) {
    return value.toString().toStdString();
}

// Without the null test a NULL would read as 0.0, and a check without a lower limit would come
// back with a limit of 0.
std::optional<double> OptionalDouble(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

Outcome OutcomeOf(const QVariant& value) {
    // A word this program does not write cannot be taken for a pass.
    return OutcomeFromWord(S(value)).value_or(Outcome::Fail);
}

// The numbers given to value() follow the SELECT list, from 0 for name to 7 for result, so the two
// have to change together.
std::vector<Measurement> ReadMeasurements(const QSqlDatabase& db, qint64 stepId) {
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT name, value, min_value, max_value, unit, "
                                        "text_value, expected_text, result FROM measurements "
                                        "WHERE step_id = ? ORDER BY position"),
                         {stepId}, "reading measurements");
    std::vector<Measurement> out;
    while (q.next()) {
        Measurement m;
        m.name = S(q.value(0));
        m.value = OptionalDouble(q.value(1));
        m.min = OptionalDouble(q.value(2));
        m.max = OptionalDouble(q.value(3));
        m.unit = S(q.value(4));
        m.text = S(q.value(5));
        m.expected = S(q.value(6));
        m.result = OutcomeOf(q.value(7));
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<StepRecord> ReadSteps(const QSqlDatabase& db, qint64 runId) {
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT id, step_index, name, kind, result, message, "
                                        "started_ms, ended_ms FROM steps WHERE run_id = ? "
                                        "ORDER BY id"),
                         {runId}, "reading steps");
    // StepRecord has no field for the row id, so the id travels beside it until the measurements
    // are fetched.
    std::vector<std::pair<qint64, StepRecord>> rows;
    while (q.next()) {
        StepRecord s;
        s.index = q.value(1).toInt();
        s.name = S(q.value(2));
        s.kind = S(q.value(3));
        s.result = OutcomeOf(q.value(4));
        s.message = S(q.value(5));
        s.startedMs = q.value(6).toLongLong();
        s.endedMs = q.value(7).toLongLong();
        rows.emplace_back(q.value(0).toLongLong(), std::move(s));
    }
    // The rows are all in memory by now. Finishing here releases the statement before
    // ReadMeasurements runs its own on the same connection, so the queries follow one another and
    // are not nested.
    q.finish();
    std::vector<StepRecord> out;
    // One more query per step: a run of 8 steps takes 1 + 8 = 9 queries in this function.
    for (auto& [id, step] : rows) {
        step.measurements = ReadMeasurements(db, id);
        out.push_back(std::move(step));
    }
    return out;
}

std::vector<CalibTableRecord> ReadTables(const QSqlDatabase& db, qint64 runId) {
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT stage, bytes FROM calib_tables WHERE run_id = ? "
                                        "ORDER BY id"),
                         {runId}, "reading calibration tables");
    std::vector<CalibTableRecord> out;
    while (q.next()) {
        const QByteArray bytes = q.value(1).toByteArray();
        // QByteArray holds plain char, which may be signed. The conversion keeps the bits, so a
        // byte 0xFE held as -2 becomes 254 again.
        out.push_back({S(q.value(0)), std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
    return out;
}

}  // namespace

std::vector<StoredRun> SqlStore::ReadRuns(const RunFilter& filter) {
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // Spans the queries on all four tables, so it has to begin before the first and commit after
    // the last.
    SqlTransaction transaction(db, SqlTransaction::Mode::Read);
    // Only fixed fragments are joined; the filter's values are bound.
    QString sql = QStringLiteral(
        "SELECT id, cpu_id, serial, station, operator, plan_file, plan_sha256, "
        "firmware_sha256, hardware_version, software_version, started_ms, ended_ms, result "
        "FROM runs WHERE 1 = 1");
    // "WHERE 1 = 1" lets each condition be appended with a leading AND, whether or not another one
    // came before. Values must be pushed in the order of their question marks: with both filters
    // set, the time is bound first and the CPU ID second.
    QVariantList values;
    if (filter.sinceMs) {
        sql += QStringLiteral(" AND started_ms >= ?");
        values.push_back(QVariant::fromValue<qint64>(*filter.sinceMs));
    }
    if (!filter.cpuId.empty()) {
        sql += QStringLiteral(" AND cpu_id = ?");
        values.push_back(QString::fromStdString(filter.cpuId));
    }
    // The id settles the order of runs that began in the same millisecond.
    sql += QStringLiteral(" ORDER BY started_ms, id");
    QSqlQuery q = RunSql(db, sql, values, "reading runs");
    std::vector<StoredRun> runs;
    while (q.next()) {
        StoredRun r;
        r.id = q.value(0).toLongLong();
        RunHeader& h = r.header;
        h.cpuId = S(q.value(1));
        h.serial = S(q.value(2));
        h.station = S(q.value(3));
        h.operatorName = S(q.value(4));
        h.planFile = S(q.value(5));
        h.planSha256 = S(q.value(6));
        h.firmwareSha256 = S(q.value(7));
        h.hardwareVersion = S(q.value(8));
        h.softwareVersion = S(q.value(9));
        h.startedMs = q.value(10).toLongLong();
        // NULL means that EndRun has not been recorded. Converted directly it would become 0,
        // which looks like a real time, so endedMs stays empty instead.
        if (!q.value(11).isNull()) {
            r.endedMs = q.value(11).toLongLong();
        }
        r.result = OutcomeOf(q.value(12));
        runs.push_back(std::move(r));
    }
    q.finish();
    for (StoredRun& r : runs) {
        r.steps = ReadSteps(db, r.id);
        r.tables = ReadTables(db, r.id);
    }
    transaction.Commit();
    return runs;
}

}  // namespace vantrel::station
