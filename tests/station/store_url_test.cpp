// The database URL of a station's command line: where each form points,
// what is refused, and that the password shows nowhere.
#include <gtest/gtest.h>

#include <QSqlDatabase>

#include "station/record_store_open.h"
#include "station/sql_store.h"
#include "station/store_url.h"
#include "support/temp_postgres.h"

using namespace vantrel::station;

namespace {

TEST(StoreUrl, Forms) {
    struct Case {
        const char* url;
        StoreUrl::Kind kind;
        const char* path;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* dbname;
    };
    constexpr auto kSqlite = StoreUrl::Kind::Sqlite;
    constexpr auto kPg = StoreUrl::Kind::Postgres;
    const Case cases[] = {
        {"", kSqlite, "/line/plans/station.sqlite", "", "", "", 0, ""},
        {"sqlite:other.db", kSqlite, "other.db", "", "", "", 0, ""},
        {"postgresql://line:p%40ss%3Aw@db.local:5433/records", kPg, "", "line", "p@ss:w",
         "db.local", 5433, "records"},
        {"postgres://line@db.local/records", kPg, "", "line", "", "db.local", 0, "records"},
        {"postgresql://line@%2Ftmp%2Fpg:5999/records", kPg, "", "line", "", "/tmp/pg", 5999,
         "records"},
        {"postgresql://line@/records?host=/run/pg&port=6000", kPg, "", "line", "", "/run/pg", 6000,
         "records"},
        {"postgresql://[::1]:5432/records", kPg, "", "", "", "::1", 5432, "records"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto url = ParseStoreUrl(c.url, "/line/plans/plan.toml", &error);
        ASSERT_TRUE(url) << c.url << ": " << error;
        EXPECT_EQ(url->kind, c.kind) << c.url;
        EXPECT_EQ(url->path, c.path) << c.url;
        EXPECT_EQ(url->user, c.user) << c.url;
        EXPECT_EQ(url->password, c.password) << c.url;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
        EXPECT_EQ(url->dbname, c.dbname) << c.url;
        EXPECT_EQ(url->Describe().find("p@ss"), std::string::npos) << url->Describe();
    }
}

TEST(StoreUrl, Refused) {
    const char* const bad[] = {
        "mysql://line@db/records",                      // another database
        "postgresql://line:pw@db.local",                // no database name
        "postgresql://line:pw@db.local/",               // an empty one
        "postgresql://line:pw@db.local:99999/records",  // no such port
        "postgresql://line:pw@db.local/records?sslmode=x&colour=red",
        "sqlite:",
    };
    for (const char* url : bad) {
        std::string error;
        EXPECT_FALSE(ParseStoreUrl(url, {}, &error)) << url;
        EXPECT_FALSE(error.empty()) << url;
        EXPECT_EQ(error.find(":pw"), std::string::npos) << error;
    }
}

TEST(StoreUrl, MemoryKeepsRecordsForThisRunOnly) {
    std::string error;
    const auto store = OpenRecordStore("memory:", {}, &error);
    ASSERT_TRUE(store) << error;
    RunHeader h;
    h.cpuId = "3F001A220B51333735303039";
    store->EndRun(store->BeginRun(h), Outcome::Pass, 1);
    EXPECT_TRUE(store->HasPassingRun(h.cpuId));
}

TEST(StoreUrl, SqliteFileThatCannotBeMadeIsAnError) {
    std::string error;
    EXPECT_FALSE(OpenRecordStore("sqlite:/nonexistent-folder/x/station.sqlite", {}, &error));
    EXPECT_NE(error.find("cannot open the database sqlite:/nonexistent-folder"), std::string::npos)
        << error;
}

// The password comes from the URL or, per libpq, from PGPASSWORD or
// ~/.pgpass; a wrong one is refused with a message that does not give it.
TEST(StoreUrl, PostgresPasswordSources) {
    TempPostgres server;
    if (const std::string why = server.Start(); !why.empty()) {
        GTEST_SKIP() << "no PostgreSQL server: " << why;
    }
    std::string error;
    EXPECT_TRUE(OpenRecordStore(server.Url(), {}, &error)) << error;

    const std::string bare = server.Url(false);
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    EXPECT_FALSE(OpenRecordStore(bare, {}, &error));

    qputenv("PGPASSWORD", TempPostgres::kPassword);
    EXPECT_TRUE(OpenRecordStore(bare, {}, &error)) << error;
    qunsetenv("PGPASSWORD");

    QTemporaryDir home;
    const QString pgpass = home.filePath(QStringLiteral("pgpass"));
    {
        QFile f(pgpass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // host:port:database:user:password, with ' as it stands and : escaped.
        f.write("*:*:*:vantrel:s3cret'pw\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    qputenv("PGPASSFILE", pgpass.toLocal8Bit());
    EXPECT_TRUE(OpenRecordStore(bare, {}, &error)) << error;
    qunsetenv("PGPASSFILE");

    const std::string wrong =
        "postgresql://vantrel:Wr0ngPass@/postgres?host=" + server.SocketDir().toStdString() +
        "&port=" + std::to_string(TempPostgres::kPort);
    EXPECT_FALSE(OpenRecordStore(wrong, {}, &error));
    EXPECT_NE(error.find("cannot open the database postgresql://vantrel@"), std::string::npos)
        << error;
    EXPECT_EQ(error.find("Wr0ngPass"), std::string::npos) << error;
}

}  // namespace
