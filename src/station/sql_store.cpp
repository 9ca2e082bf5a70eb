/*
 * Writes a station's runs through one named Qt SQL connection per store. The constructor connects
 * and migrates the schema. BeginRun then returns the id that AddStep, AddCalibTable and EndRun
 * take to tie their rows to the run. Each of these four opens its own write transaction and ends
 * in Commit, so an exception on the way leaves its changes uncommitted. The object holds just the
 * URL and the connection's name, and the methods look the connection up by that name.
 */
#include "station/sql_store.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <thread>

#include "station/sql_query.h"
#include "station/sql_schema.h"

namespace vantrel::station {
namespace {

// How long a station waits for another station's transaction on a shared
// SQLite file before it gives up with an error.
constexpr int kSqliteBusyMs = 30000;
constexpr int kWalRetryMs = 10;
constexpr int kPostgresConnectS = 10;

// One table serves both directions, OutcomeWord when writing and OutcomeFromWord when reading, so
// the two cannot drift apart. Changing a word makes rows stored under the old one read back as
// failed, and HasPassingRun would no longer find old passes.
constexpr struct {
    Outcome outcome;
    const char* word;
} kOutcomeWords[] = {
    {Outcome::Pass, "pass"},
    {Outcome::Fail, "fail"},
    {Outcome::Skipped, "skipped"},
    {Outcome::Interrupted, "interrupted"},
};

// Qt registers connections by name for the whole process, and adding one under a name in use
// replaces the older one. The atomic counter keeps the names apart, vantrel-station-0, then
// vantrel-station-1, also when stores are made on several threads.
QString NewConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("vantrel-station-%1").arg(next.fetch_add(1));
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A missing value or limit is stored as null, not as 0, and OptionalDouble turns it back into an
// empty optional.
QVariant OrNull(const std::optional<double>& value) {
    return value ? QVariant(*value) : NullOf<double>();
}

// WAL stays set in the file once a station has set it. The switch needs the
// file to itself and SQLite does not wait for that with its busy timeout,
// so a second station opening a new file at the same moment tries again.
void SwitchToWal(const QSqlDatabase& db) {
    // The time is checked only after a failed attempt, so at least one attempt is made. Any
    // StoreError is retried, whatever its cause, and the last one is rethrown once 30 s have
    // passed.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            RunSql(db, QStringLiteral("PRAGMA journal_mode=WAL"), {}, "switching to WAL");
            return;
        } catch (const StoreError&) {
            if (waited.elapsed() > kSqliteBusyMs) {
                throw;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kWalRetryMs));
    }
}

void Connect(QSqlDatabase& db, const StoreUrl& url) {
    if (url.kind == StoreUrl::Kind::Sqlite) {
        db.setDatabaseName(Q(url.path));
        // Connection options take effect when the connection opens, so they have to be set before
        // db.open() below.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyMs));
    } else {
        db.setHostName(Q(url.host));
        // With port 0 no port is set and the driver uses its default.
        if (url.port != 0) {
            db.setPort(url.port);
        }
        db.setUserName(Q(url.user));
        db.setPassword(Q(url.password));
        db.setDatabaseName(Q(url.dbname));
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(kPostgresConnectS));
    }
    if (!db.open()) {
        throw StoreError("cannot open the database " + url.Describe() + ": " +
                         db.lastError().text().toStdString());
    }
    if (url.kind == StoreUrl::Kind::Sqlite) {
        // WAL lets a report read while a station writes; foreign keys keep
        // a step from naming a run that does not exist.
        SwitchToWal(db);
        // Unlike WAL, this setting belongs to the connection and not to the file, so it is needed
        // on every open. SQLite ignores it inside a transaction, so it has to run before one
        // begins.
        RunSql(db, QStringLiteral("PRAGMA foreign_keys=ON"), {}, "switching foreign keys on");
    } else {
        // The schema's "IF NOT EXISTS" would otherwise print a notice at
        // every start.
        RunSql(db, QStringLiteral("SET client_min_messages TO warning"), {},
               "setting the message level");
    }
}

std::int64_t InsertedId(QSqlQuery& query, const char* what) {
    if (!query.next()) {
        throw StoreError(std::string(what) + ": the database returned no id");
    }
    return query.value(0).toLongLong();
}

}  // namespace

const char* OutcomeWord(Outcome outcome) {
    for (const auto& e : kOutcomeWords) {
        if (e.outcome == outcome) {
            return e.word;
        }
    }
    // Reached only by a value that is not in the table; it is written as a failure, never as a
    // pass.
    return "fail";
}

// The match is exact, including case. An unknown word gives an empty result and leaves the
// decision to the caller.
std::optional<Outcome> OutcomeFromWord(const std::string& word) {
    for (const auto& e : kOutcomeWords) {
        if (word == e.word) {
            return e.outcome;
        }
    }
    return std::nullopt;
}

SqlStore::SqlStore(const StoreUrl& url) : url_(url), connection_(NewConnectionName()) {
    const QString driver =
        url.kind == StoreUrl::Kind::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        throw StoreError("the Qt SQL driver " + driver.toStdString() +
                         " is not installed (Debian: libqt6sql6-sqlite, libqt6sql6-psql)");
    }
    // The destructor does not run when a constructor throws, so the catch block has to unregister
    // the connection itself. The handle db lives inside the try block and is gone by then, as
    // removeDatabase needs.
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection_);
        Connect(db, url_);
        Migrate(db);
    } catch (...) {
        QSqlDatabase::removeDatabase(connection_);
        throw;
    }
}

SqlStore::~SqlStore() {
    // The handle is a temporary that ends with this statement, so none is left when the connection
    // is removed. The false keeps database() from opening a closed connection just to close it.
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

std::int64_t SqlStore::BeginRun(const RunHeader& h) {
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    SqlTransaction transaction(db, SqlTransaction::Mode::Write);
    // The run is interrupted until EndRun says otherwise.
    QSqlQuery query = RunSql(
        db,
        QStringLiteral("INSERT INTO runs (cpu_id, serial, station, operator, plan_file, "
                       "plan_sha256, firmware_sha256, hardware_version, software_version, "
                       "started_ms, result) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
        {Q(h.cpuId), Q(h.serial), Q(h.station), Q(h.operatorName), Q(h.planFile), Q(h.planSha256),
         Q(h.firmwareSha256), Q(h.hardwareVersion), Q(h.softwareVersion),
         QVariant::fromValue<qint64>(h.startedMs), OutcomeWord(Outcome::Interrupted)},
        "recording the start of a run");
    const std::int64_t id = InsertedId(query, "recording the start of a run");
    // An INSERT with RETURNING stays an active write statement until it is finished, and SQLite
    // refuses to commit while one is active.
    query.finish();
    transaction.Commit();
    return id;
}

void SqlStore::AddStep(std::int64_t run, const StepRecord& step) {
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    SqlTransaction transaction(db, SqlTransaction::Mode::Write);
    QSqlQuery query = RunSql(
        db,
        QStringLiteral("INSERT INTO steps (run_id, step_index, name, kind, result, message, "
                       "started_ms, ended_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
        {QVariant::fromValue<qint64>(run), step.index, Q(step.name), Q(step.kind),
         OutcomeWord(step.result), Q(step.message), QVariant::fromValue<qint64>(step.startedMs),
         QVariant::fromValue<qint64>(step.endedMs)},
        "recording a step");
    const std::int64_t stepId = InsertedId(query, "recording a step");
    query.finish();
    // Numbers the measurements from 0 in the vector's order; ReadMeasurements sorts by this column
    // to give the same order back.
    int position = 0;
    for (const Measurement& m : step.measurements) {
        RunSql(db,
               QStringLiteral("INSERT INTO measurements (step_id, position, name, value, "
                              "min_value, max_value, unit, text_value, expected_text, result) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {QVariant::fromValue<qint64>(stepId), position++, Q(m.name), OrNull(m.value),
                OrNull(m.min), OrNull(m.max), Q(m.unit), Q(m.text), Q(m.expected),
                OutcomeWord(m.result)},
               "recording a measurement");
    }
    transaction.Commit();
}

void SqlStore::AddCalibTable(std::int64_t run, const CalibTableRecord& table) {
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    SqlTransaction transaction(db, SqlTransaction::Mode::Write);
    // Bound as a QByteArray the table is stored as binary data, so zero bytes and bytes above 0x7F
    // come back unchanged.
    const QByteArray bytes(reinterpret_cast<const char*>(table.bytes.data()),
                           static_cast<qsizetype>(table.bytes.size()));
    RunSql(db, QStringLiteral("INSERT INTO calib_tables (run_id, stage, bytes) VALUES (?, ?, ?)"),
           {QVariant::fromValue<qint64>(run), Q(table.stage), bytes},
           "recording a calibration table");
    transaction.Commit();
}

void SqlStore::EndRun(std::int64_t run, Outcome result, std::int64_t endedMs) {
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    SqlTransaction transaction(db, SqlTransaction::Mode::Write);
    // The condition on ended_ms lets a run end only once. A second call matches no row and throws
    // below, so a verdict already recorded is not overwritten.
    QSqlQuery query = RunSql(db,
                             QStringLiteral("UPDATE runs SET result = ?, ended_ms = ? "
                                            "WHERE id = ? AND ended_ms IS NULL"),
                             {OutcomeWord(result), QVariant::fromValue<qint64>(endedMs),
                              QVariant::fromValue<qint64>(run)},
                             "recording the end of a run");
    if (query.numRowsAffected() != 1) {
        throw StoreError("recording the end of run " + std::to_string(run) +
                         ": no such run, or it has already ended");
    }
    transaction.Commit();
}

// Only the existence of a row matters, so the search can stop at the first match. A run still
// under way is stored as interrupted and does not count.
bool SqlStore::HasPassingRun(const std::string& cpuId) {
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery query =
        RunSql(db, QStringLiteral("SELECT 1 FROM runs WHERE cpu_id = ? AND result = ? LIMIT 1"),
               {Q(cpuId), OutcomeWord(Outcome::Pass)}, "looking up the unit's runs");
    return query.next();
}

int SqlStore::SchemaVersion() {
    return DatabaseSchemaVersion(QSqlDatabase::database(connection_, false));
}

}  // namespace vantrel::station
