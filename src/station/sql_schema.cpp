/*
 * Builds and upgrades the store's tables for SQLite and PostgreSQL from one list of statements.
 * Migrate() locks out other stations, reads the version reached, runs the migrations after it in
 * order and writes the new version, all inside one transaction. The order matters: a version read
 * before the lock could be out of date by the time the tables are changed. The version functions
 * only read, so they can be called without migrating.
 */
#include "station/sql_schema.h"

#include <QSqlQuery>
#include <QString>
#include <array>
#include <span>
#include <string>

#include "station/sql_query.h"
#include "station/sql_store.h"

namespace vantrel::station {
namespace {

// %ID% and %BLOB% stand for the column types the two databases spell
// differently.
constexpr const char* kMigration1[] = {
    "CREATE TABLE runs (id %ID%, cpu_id TEXT NOT NULL, serial TEXT NOT NULL,"
    " station TEXT NOT NULL, operator TEXT NOT NULL, plan_file TEXT NOT NULL,"
    " plan_sha256 TEXT NOT NULL, firmware_sha256 TEXT NOT NULL,"
    " hardware_version TEXT NOT NULL, software_version TEXT NOT NULL,"
    " started_ms BIGINT NOT NULL, ended_ms BIGINT, result TEXT NOT NULL)",
    "CREATE TABLE steps (id %ID%, run_id BIGINT NOT NULL REFERENCES runs (id),"
    " step_index INTEGER NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL,"
    " result TEXT NOT NULL, message TEXT NOT NULL, started_ms BIGINT NOT NULL,"
    " ended_ms BIGINT NOT NULL)",
    "CREATE TABLE measurements (id %ID%, step_id BIGINT NOT NULL REFERENCES steps (id),"
    " position INTEGER NOT NULL, name TEXT NOT NULL, value DOUBLE PRECISION,"
    " min_value DOUBLE PRECISION, max_value DOUBLE PRECISION, unit TEXT NOT NULL,"
    " text_value TEXT NOT NULL, expected_text TEXT NOT NULL, result TEXT NOT NULL)",
    "CREATE TABLE calib_tables (id %ID%, run_id BIGINT NOT NULL REFERENCES runs (id),"
    " stage TEXT NOT NULL, bytes %BLOB% NOT NULL)",
};

// The lookups a station makes for every unit (has it passed before?) and
// the reports' reads by date and by run.
constexpr const char* kMigration2[] = {
    "CREATE INDEX runs_by_unit ON runs (cpu_id, result)",
    "CREATE INDEX runs_by_start ON runs (started_ms)",
    "CREATE INDEX steps_by_run ON steps (run_id)",
    "CREATE INDEX measurements_by_step ON measurements (step_id)",
    "CREATE INDEX calib_tables_by_run ON calib_tables (run_id)",
};

// The position is the version: entry 0 takes a database from version 0 to 1, entry 1 from 1 to 2.
// A new migration goes at the end, with the array's size raised. An entry already applied
// somewhere must stay as it is, since a database past that version never runs it again.
constexpr std::array<std::span<const char* const>, 2> kMigrations = {
    std::span<const char* const>(kMigration1),
    std::span<const char* const>(kMigration2),
};

// Any number, as long as no other program of the line takes the same lock
// on the database: the ASCII of "vantrel".
constexpr qint64 kMigrationLock = 0x76616e7472656cLL;

// Statements without a placeholder come through unchanged, so every migration can take this path.
QString ForDialect(const char* sql, bool postgres) {
    QString text = QString::fromLatin1(sql);
    text.replace(QLatin1String("%ID%"), postgres
                                            ? QLatin1String("BIGINT GENERATED ALWAYS AS IDENTITY "
                                                            "PRIMARY KEY")
                                            : QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
    text.replace(QLatin1String("%BLOB%"),
                 postgres ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
    return text;
}

bool HasVersionTable(const QSqlDatabase& db) {
    return db.tables().contains(QStringLiteral("schema_version"));
}

int VersionIn(const QSqlDatabase& db) {
    // MAX over an empty table still gives one row, holding a null, which toInt() turns into 0: a
    // version table just created counts as version 0.
    QSqlQuery query = RunSql(db, QStringLiteral("SELECT MAX(version) FROM schema_version"), {},
                             "reading the schema version");
    return query.next() ? query.value(0).toInt() : 0;
}

}  // namespace

int KnownSchemaVersion() {
    return static_cast<int>(kMigrations.size());
}

int DatabaseSchemaVersion(const QSqlDatabase& db) {
    // The table is looked for first, as selecting from a missing one would throw instead of giving
    // 0.
    return HasVersionTable(db) ? VersionIn(db) : 0;
}

void Migrate(const QSqlDatabase& db, int target) {
    const bool postgres = IsPostgres(db);
    // An exception from here on leaves through this object's destructor, which rolls everything
    // back, the version table included.
    SqlTransaction transaction(db, SqlTransaction::Mode::Write);
    if (postgres) {
        // SQLite's BEGIN IMMEDIATE already keeps a second station out.
        RunSql(db, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kMigrationLock},
               "waiting for another station's schema update");
    }
    RunSql(db,
           QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"),
           {}, "creating the schema version table");
    // Read under the lock: a station that waited while another upgraded to version 2 finds 2 here
    // and has nothing left to do.
    const int found = VersionIn(db);
    if (found > KnownSchemaVersion()) {
        throw StoreError("the database has schema version " + std::to_string(found) +
                         ", newer than this program knows (" +
                         std::to_string(KnownSchemaVersion()) + "): use a newer program");
    }
    // With 1 found and a target of 2, only entry 1 runs. The target must not exceed
    // KnownSchemaVersion(), as it bounds the index into the list.
    for (int version = found; version < target; ++version) {
        for (const char* sql : kMigrations[static_cast<std::size_t>(version)]) {
            RunSql(db, ForDialect(sql, postgres), {}, "updating the database schema");
        }
    }
    // A target at or below the version found changes nothing, so a database is never marked as
    // older than it is. Deleting before inserting keeps the table at a single row.
    if (target > found) {
        RunSql(db, QStringLiteral("DELETE FROM schema_version"), {}, "updating the schema version");
        RunSql(db, QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {target},
               "updating the schema version");
    }
    transaction.Commit();
}

}  // namespace vantrel::station
