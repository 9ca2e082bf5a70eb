// The record store against SQLite in a temporary folder and against a
// PostgreSQL 15 server of the test's own: what is written reads back the
// same, a run never ended reads back as interrupted, the schema is brought
// up to date and a newer one refused, and two stations writing at once lose
// or mix nothing.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "station/record_store_open.h"
#include "station/sql_schema.h"
#include "station/sql_store.h"
#include "station_fixture.h"
#include "support/temp_postgres.h"

using namespace vantrel::station;

namespace {

enum class Backend { Sqlite, Postgres };

// One server for every test of the process: initdb takes seconds.
const TempPostgres* Server(std::string* whyNot) {
    static TempPostgres server;
    static const std::string reason = server.Start();
    *whyNot = reason;
    return reason.empty() ? &server : nullptr;
}

// A connection of the test's own beside the store's, to set a database up
// as an older program left it or to look at what the store wrote.
class Raw {
  public:
    explicit Raw(const StoreUrl& url) : name_(QStringLiteral("raw-%1").arg(next_++)) {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(url.kind == StoreUrl::Kind::Sqlite ? QStringLiteral("QSQLITE")
                                                                         : QStringLiteral("QPSQL"),
                                      name_);
        db.setDatabaseName(
            QString::fromStdString(url.kind == StoreUrl::Kind::Sqlite ? url.path : url.dbname));
        db.setHostName(QString::fromStdString(url.host));
        db.setPort(url.port);
        db.setUserName(QString::fromStdString(url.user));
        db.setPassword(QString::fromStdString(url.password));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~Raw() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }
    void Exec(const QString& sql) const {
        QSqlQuery q(Db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

  private:
    static inline int next_ = 0;
    QString name_;
};

class StoreTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        if (GetParam() == Backend::Sqlite) {
            url_ = "sqlite:" + dir_.filePath(QStringLiteral("line.sqlite")).toStdString();
            return;
        }
        std::string whyNot;
        const TempPostgres* server = Server(&whyNot);
        if (!server) {
            GTEST_SKIP() << "no PostgreSQL server: " << whyNot;
        }
        // Each test a database of its own on the shared server.
        static std::atomic<int> next{0};
        const QString name = QStringLiteral("t%1").arg(next++);
        std::string error;
        const auto admin = ParseStoreUrl(server->Url(), {}, &error);
        ASSERT_TRUE(admin) << error;
        Raw(*admin).Exec(QStringLiteral("CREATE DATABASE ") + name);
        url_ = server->Url();
        url_.replace(url_.find("/postgres?"), 10, "/" + name.toStdString() + "?");
    }

    StoreUrl Parsed() const {
        std::string error;
        const auto url = ParseStoreUrl(url_, {}, &error);
        EXPECT_TRUE(url) << error;
        return url.value_or(StoreUrl{});
    }

    QTemporaryDir dir_;
    std::string url_;
};

RunHeader FullHeader() {
    RunHeader h;
    h.cpuId = "3F001A220B51333735303039";
    h.serial = "SN-0001 'quoted'; DROP TABLE runs; --";
    h.station = "工位 1";
    h.operatorName = "张三";
    h.planFile = "/plans/line a/plan.toml";
    h.planSha256 = std::string(64, 'a');
    h.firmwareSha256 = std::string(64, 'b');
    h.hardwareVersion = "0201";
    h.softwareVersion = "0305";
    h.startedMs = 1'767'225'600'123;
    return h;
}

StepRecord CheckStep() {
    StepRecord s;
    s.index = 3;
    s.name = "DC 2 V";
    s.kind = "check";
    s.result = Outcome::Fail;
    s.message = "dc1_volts 2.2 V above 2.05";
    s.startedMs = 1'767'225'601'000;
    s.endedMs = 1'767'225'601'250;
    s.measurements = {
        {"dc1_volts", 2.2000000000000002, 1.95, 2.05, "V", {}, {}, Outcome::Fail},
        {"tvcc_ma", 12.5, std::nullopt, 50.0, "mA", {}, {}, Outcome::Pass},
        {"lua", std::nullopt, std::nullopt, std::nullopt, {}, "ok\n<b>", "^ok", Outcome::Pass},
    };
    return s;
}

void ExpectSameMeasurement(const Measurement& got, const Measurement& want) {
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
    EXPECT_EQ(got.unit, want.unit);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.expected, want.expected);
    EXPECT_EQ(got.result, want.result);
}

TEST_P(StoreTest, RunReadsBackAsWritten) {
    const RunHeader h = FullHeader();
    const StepRecord step = CheckStep();
    std::vector<std::uint8_t> found(464);
    for (std::size_t i = 0; i < found.size(); ++i) {
        found[i] = static_cast<std::uint8_t>(i * 7);  // zero bytes too
    }
    {
        SqlStore store(Parsed());
        const std::int64_t run = store.BeginRun(h);
        store.AddCalibTable(run, {"found", found});
        store.AddStep(run, step);
        store.AddCalibTable(run, {"left", {1, 0, 2}});
        store.EndRun(run, Outcome::Fail, h.startedMs + 5000);
        EXPECT_FALSE(store.HasPassingRun(h.cpuId));
        const std::int64_t second = store.BeginRun(h);
        EXPECT_GT(second, run);
        store.EndRun(second, Outcome::Pass, h.startedMs + 9000);
        EXPECT_TRUE(store.HasPassingRun(h.cpuId));
        EXPECT_FALSE(store.HasPassingRun("3F001A220B51333735303040"));
    }
    SqlStore store(Parsed());
    const std::vector<StoredRun> runs = store.ReadRuns({});
    ASSERT_EQ(runs.size(), 2U);
    const StoredRun& r = runs[0];
    EXPECT_EQ(r.header.cpuId, h.cpuId);
    EXPECT_EQ(r.header.serial, h.serial);
    EXPECT_EQ(r.header.station, h.station);
    EXPECT_EQ(r.header.operatorName, h.operatorName);
    EXPECT_EQ(r.header.planFile, h.planFile);
    EXPECT_EQ(r.header.planSha256, h.planSha256);
    EXPECT_EQ(r.header.firmwareSha256, h.firmwareSha256);
    EXPECT_EQ(r.header.hardwareVersion, h.hardwareVersion);
    EXPECT_EQ(r.header.softwareVersion, h.softwareVersion);
    EXPECT_EQ(r.header.startedMs, h.startedMs);
    EXPECT_EQ(r.endedMs, h.startedMs + 5000);
    EXPECT_EQ(r.result, Outcome::Fail);
    ASSERT_EQ(r.steps.size(), 1U);
    EXPECT_EQ(r.steps[0].index, step.index);
    EXPECT_EQ(r.steps[0].name, step.name);
    EXPECT_EQ(r.steps[0].kind, step.kind);
    EXPECT_EQ(r.steps[0].result, step.result);
    EXPECT_EQ(r.steps[0].message, step.message);
    EXPECT_EQ(r.steps[0].startedMs, step.startedMs);
    EXPECT_EQ(r.steps[0].endedMs, step.endedMs);
    ASSERT_EQ(r.steps[0].measurements.size(), step.measurements.size());
    for (std::size_t i = 0; i < step.measurements.size(); ++i) {
        ExpectSameMeasurement(r.steps[0].measurements[i], step.measurements[i]);
    }
    ASSERT_EQ(r.tables.size(), 2U);
    EXPECT_EQ(r.tables[0].stage, "found");
    EXPECT_EQ(r.tables[0].bytes, found);
    EXPECT_EQ(r.tables[1].stage, "left");
    EXPECT_EQ(r.tables[1].bytes, (std::vector<std::uint8_t>{1, 0, 2}));
    EXPECT_EQ(runs[1].result, Outcome::Pass);

    // The filters: by unit, and by start.
    EXPECT_EQ(store.ReadRuns({std::nullopt, "nobody"}).size(), 0U);
    EXPECT_EQ(store.ReadRuns({std::nullopt, h.cpuId}).size(), 2U);
    EXPECT_EQ(store.ReadRuns({h.startedMs + 1, {}}).size(), 0U);
    EXPECT_EQ(store.ReadRuns({h.startedMs, {}}).size(), 2U);
}

// A station that dies mid-run leaves the steps it finished and a run that
// reads back as interrupted; a run ends once only.
TEST_P(StoreTest, RunNeverEndedReadsBackInterrupted) {
    std::int64_t run = 0;
    {
        SqlStore store(Parsed());
        run = store.BeginRun(FullHeader());
        store.AddStep(run, CheckStep());
    }
    SqlStore store(Parsed());
    const auto runs = store.ReadRuns({});
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].result, Outcome::Interrupted);
    EXPECT_FALSE(runs[0].endedMs);
    EXPECT_EQ(runs[0].steps.size(), 1U);
    EXPECT_FALSE(store.HasPassingRun(FullHeader().cpuId));

    store.EndRun(run, Outcome::Pass, 1);
    EXPECT_THROW(store.EndRun(run, Outcome::Fail, 2), StoreError);
    EXPECT_THROW(store.EndRun(run + 100, Outcome::Pass, 2), StoreError);
    EXPECT_EQ(store.ReadRuns({})[0].result, Outcome::Pass);
}

// A step the database refuses leaves nothing of itself, measurements
// included.
TEST_P(StoreTest, RefusedStepLeavesNothing) {
    SqlStore store(Parsed());
    EXPECT_THROW(store.AddStep(12345, CheckStep()), StoreError);
    EXPECT_THROW(store.AddCalibTable(12345, {"found", {1}}), StoreError);
    Raw raw(Parsed());
    QSqlQuery q(raw.Db());
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM steps) + "
                              "(SELECT COUNT(*) FROM measurements) + "
                              "(SELECT COUNT(*) FROM calib_tables)")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// A database an older program made gets the migrations it lacks and keeps
// its runs; one newer than this program is refused untouched.
TEST_P(StoreTest, OlderSchemaIsMigratedNewerRefused) {
    {
        Raw raw(Parsed());
        Migrate(raw.Db(), 1);
        EXPECT_EQ(DatabaseSchemaVersion(raw.Db()), 1);
        raw.Exec(QStringLiteral(
            "INSERT INTO runs (cpu_id, serial, station, operator, plan_file, plan_sha256, "
            "firmware_sha256, hardware_version, software_version, started_ms, ended_ms, result) "
            "VALUES ('OLD', '', 'old', '', '', '', '', '', '', 5, 6, 'pass')"));
    }
    {
        SqlStore store(Parsed());
        EXPECT_EQ(store.SchemaVersion(), KnownSchemaVersion());
        EXPECT_GE(KnownSchemaVersion(), 2);
        EXPECT_TRUE(store.HasPassingRun("OLD"));
        const auto runs = store.ReadRuns({});
        ASSERT_EQ(runs.size(), 1U);
        EXPECT_EQ(runs[0].header.station, "old");
    }
    {
        Raw raw(Parsed());
        raw.Exec(QStringLiteral("UPDATE schema_version SET version = 99"));
    }
    try {
        SqlStore store(Parsed());
        ADD_FAILURE() << "a schema newer than the program was taken";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
    }
    std::string error;
    EXPECT_FALSE(OpenRecordStore(url_, {}, &error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    Raw raw(Parsed());
    EXPECT_EQ(DatabaseSchemaVersion(raw.Db()), 99);
}

// Two stations, each its own process, write to one new database at once:
// both create the schema if it is missing, then every run arrives whole.
TEST_P(StoreTest, TwoStationsWritingAtOnceLoseAndMixNothing) {
    constexpr int kRuns = 40;
    QProcess a;
    QProcess b;
    for (auto [p, name] : {std::pair{&a, "A"}, std::pair{&b, "B"}}) {
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(STATION_WRITER_PATH),
                 {QString::fromStdString(url_), QLatin1String(name), QString::number(kRuns)});
    }
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    SqlStore store(Parsed());
    const auto runs = store.ReadRuns({});
    EXPECT_EQ(runs.size(), std::size_t{2 * kRuns});
    ExpectNumberedRuns(runs, "A", kRuns);
    ExpectNumberedRuns(runs, "B", kRuns);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& param) {
                             return param.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
