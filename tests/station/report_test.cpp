// The reports read back from station records: a unit's certificate, the
// yield per day and station, and `vantrel-cli station report` writing them.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "calib/calib_block.h"
#include "station/report.h"
#include "station/sql_store.h"

using namespace vantrel::station;

namespace {

constexpr std::int64_t kDay1 = 1'798'761'600'000;  // 2027-01-01 00:00:00 UTC
// Times are milliseconds since 1970 in UTC, so an hour is 3600 * 1000 and a day is 86'400'000.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;

// Builds a run with a header and a result but no steps or tables. An interrupted run keeps its end
// time unset, as when a station dies before it can end the run; other runs end a minute after they
// start.
StoredRun MadeRun(const std::string& cpu, const std::string& station, std::int64_t startedMs,
                  Outcome result) {
    StoredRun r;
    r.header.cpuId = cpu;
    r.header.station = station;
    r.header.startedMs = startedMs;
    r.result = result;
    if (result != Outcome::Interrupted) {
        r.endedMs = startedMs + 60'000;
    }
    return r;
}

// The calibration table's 464 bytes with CH1 range 1's y1 set to `y1`.
std::vector<std::uint8_t> TableBytes(float y1) {
    // The braces zero the whole block, so two tables made here differ only in the bytes of y1.
    vantrel::calib::CalibBlock block{};
    block.ch1[0] = {1000.0f, y1, 3000.0f, 2.0f};
    const auto words = vantrel::calib::EncodeCalibBlock(block);
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        // Each 16-bit word is stored high byte first: 0x1234 becomes 0x12, 0x34. The 232 words
        // give the 464 bytes.
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return bytes;
}

// A failed run whose recorded texts are awkward to print: markup in the serial, station and Lua
// answer, an ampersand and Chinese characters in the operator's name, and "%1" in a step's name.
// The certificate test and the command test share it, so a changed value here has to be changed in
// both.
StoredRun CertifiedRun() {
    StoredRun r = MadeRun("3F001A220B51333735303039", "line <A>", kDay1 + kHour, Outcome::Fail);
    r.header.serial = "<script>alert(1)</script>";
    r.header.operatorName = "李四 & co";
    r.header.firmwareSha256 = std::string(64, 'f');
    r.header.softwareVersion = "0305";
    StepRecord s;
    s.name = "DC %1 check";
    s.kind = "check";
    s.result = Outcome::Fail;
    s.message = "dc1_volts 2.2 > 2.05";
    // Each row holds name, value, min, max, unit, text, pattern and result. The first is 2.2
    // against 1.95 to 2.05 and fails, the second has no lower limit, and the third is a text check
    // without any number.
    s.measurements = {
        {"dc1_volts", 2.2, 1.95, 2.05, "V", {}, {}, Outcome::Fail},
        {"tvcc_ma", 12.5, std::nullopt, 50.0, "mA", {}, {}, Outcome::Pass},
        {"lua", std::nullopt, std::nullopt, std::nullopt, {}, "ok <b>", "^ok", Outcome::Pass},
    };
    r.steps.push_back(s);
    // The two tables differ in a single value, 0.5 as found and 0.75 as left, so exactly one row
    // may be marked as changed.
    r.tables = {{"found", TableBytes(0.5f)}, {"left", TableBytes(0.75f)}};
    return r;
}

TEST(Certificate, ShowsEveryMeasurementAgainstItsLimitsEscaped) {
    // This run comes first both in the list and in time, an hour before the certified one, so it
    // belongs under the earlier runs and must not set the verdict.
    const StoredRun earlier =
        MadeRun("3F001A220B51333735303039", "line 2", kDay1, Outcome::Interrupted);
    const QString html = CertificateHtml({earlier, CertifiedRun()});
    // The text is decoded as UTF-8, which lets the Chinese name be searched for like the rest.
    const auto has = [&](const char* text) { return html.contains(QString::fromUtf8(text)); };
    // Identity, firmware, the verdict of the last run.
    EXPECT_TRUE(has("Unit certificate 3F001A220B51333735303039"));
    EXPECT_TRUE(has("<p class=\"verdict\">FAIL</p>"));
    EXPECT_TRUE(has(std::string(64, 'f').c_str()));
    EXPECT_TRUE(has("2027-01-01 01:00:00 UTC"));
    // Every value beside its limits; the text check with its pattern.
    EXPECT_TRUE(
        has("<td>dc1_volts</td><td class=\"num\">2.2</td><td class=\"num\">1.95</td>"
            "<td class=\"num\">2.05</td><td>V</td><td><span class=\"fail\">FAIL</span>"));
    // A limit that was not recorded leaves an empty cell and not a 0, and 50.0 is printed without
    // its decimals.
    EXPECT_TRUE(
        has("<td>tvcc_ma</td><td class=\"num\">12.5</td><td class=\"num\"></td>"
            "<td class=\"num\">50</td>"));
    EXPECT_TRUE(has("<pre>ok &lt;b&gt;</pre>"));
    EXPECT_TRUE(has("matches ^ok"));
    // Recorded text is escaped and never taken for a format's placeholder.
    EXPECT_TRUE(has("&lt;script&gt;alert(1)&lt;/script&gt;"));
    // This covers the whole page, so the certificate's own markup may not hold a script element
    // either.
    EXPECT_FALSE(has("<script>"));
    EXPECT_TRUE(has("李四 &amp; co"));
    EXPECT_TRUE(has("line &lt;A&gt;"));
    // QString::arg would replace a "%1" inside text already filled in when the next argument is
    // added, so the step's name has to come out just as recorded.
    EXPECT_TRUE(has("<b>DC %1 check</b>"));
    // The calibration as found and as left, the changed row marked.
    EXPECT_TRUE(has("as found"));
    EXPECT_EQ(html.count(QStringLiteral("<tr class=\"changed\">")), 1) << html.toStdString();
    EXPECT_TRUE(has("0.5")) << html.toStdString();
    EXPECT_TRUE(has("0.75"));
    // The earlier run, never ended.
    EXPECT_TRUE(has("Earlier runs"));
    EXPECT_TRUE(has("<td>line 2</td><td><span class=\"interrupted\">INTERRUPTED</span>"));
}

TEST(Certificate, InterruptedRunWithoutTables) {
    // With one run that never ended, the end time, the tables and the firmware each need a
    // sentence in their place, and the list of earlier runs is left out.
    const QString html =
        CertificateHtml({MadeRun("3F001A220B51333735303039", "s", kDay1, Outcome::Interrupted)});
    EXPECT_TRUE(html.contains(QStringLiteral("never: interrupted")));
    EXPECT_TRUE(html.contains(QStringLiteral("No calibration table recorded.")));
    EXPECT_TRUE(html.contains(QStringLiteral("The plan flashed no firmware.")));
    EXPECT_FALSE(html.contains(QStringLiteral("Earlier runs")));
}

TEST(Yield, ByDayAndStation) {
    const std::vector<StoredRun> runs = {
        // Day 1, station A: u1 fails then passes, u2 passes, u3 is interrupted.
        MadeRun("u1", "A", kDay1 + 1 * kHour, Outcome::Fail),
        MadeRun("u2", "A", kDay1 + 2 * kHour, Outcome::Pass),
        MadeRun("u1", "A", kDay1 + 3 * kHour, Outcome::Pass),
        MadeRun("u3", "A", kDay1 + 4 * kHour, Outcome::Interrupted),
        // Day 1, station B, given out of order: u4's first run is the pass.
        MadeRun("u4", "B", kDay1 + 9 * kHour, Outcome::Fail),
        MadeRun("u4", "B", kDay1 + 8 * kHour, Outcome::Pass),
        // Day 2 starts at midnight UTC; one millisecond earlier is day 1.
        MadeRun("u3", "A", kDay1 + kDay, Outcome::Pass),
        MadeRun("u5", "A", kDay1 + kDay - 1, Outcome::Fail),
    };
    // A row covers one day and one station, and the rows come sorted by day and then by station.
    // Runs are ordered by start time for the first pass, not by their place in the list.
    const auto rows = YieldByDayAndStation(runs);
    ASSERT_EQ(rows.size(), 3U);
    struct Want {
        const char* day;
        const char* station;
        int units, runs, passed, failed, interrupted, firstPass, unitsPassed;
    };
    // Day 1 at A has five runs of u1, u2, u3 and u5. Only u2 passed on its first run, while u1
    // passed on its second, so firstPass is 1 and unitsPassed is 2. At B the 08:00 pass comes
    // before the 09:00 failure, so u4 counts as a first pass. On day 2 u3 counts as one too,
    // although it was interrupted the day before: the first run is looked for within the row.
    const Want want[] = {
        {"2027-01-01", "A", 4, 5, 2, 2, 1, 1, 2},
        {"2027-01-01", "B", 1, 2, 1, 1, 0, 1, 1},
        {"2027-01-02", "A", 1, 1, 1, 0, 0, 1, 1},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const YieldRow& r = rows[i];
        const Want& w = want[i];
        EXPECT_EQ(r.day, QLatin1String(w.day)) << i;
        EXPECT_EQ(r.station, QLatin1String(w.station)) << i;
        EXPECT_EQ(r.units, w.units) << i;
        EXPECT_EQ(r.runs, w.runs) << i;
        EXPECT_EQ(r.passed, w.passed) << i;
        EXPECT_EQ(r.failed, w.failed) << i;
        EXPECT_EQ(r.interrupted, w.interrupted) << i;
        EXPECT_EQ(r.firstPass, w.firstPass) << i;
        EXPECT_EQ(r.unitsPassed, w.unitsPassed) << i;
    }
    EXPECT_EQ(YieldPercent(1, 4), QStringLiteral("25.0%"));
    // With no units there is no percentage, so a dash stands in for a division by zero.
    EXPECT_EQ(YieldPercent(0, 0), QStringLiteral("-"));
}

TEST(Yield, CsvQuotesAndDisarmsFields) {
    std::vector<YieldRow> rows(1);
    rows[0].day = QStringLiteral("2027-01-01");
    // A spreadsheet would run a field that begins with "=" as a formula. The writer puts an
    // apostrophe before it, so it is read as text.
    rows[0].station = QStringLiteral("=HYPERLINK(\"x\")");
    rows[0].units = 2;
    rows[0].firstPass = 1;
    rows[0].unitsPassed = 2;
    std::vector<YieldRow> plain = rows;
    plain[0].station = QStringLiteral("line 1, bay \"3\"");
    // Index 1 is the first row after the heading. The quotes inside the field are doubled and the
    // field is quoted. The shares are 1 of 2 units for 50.0% and 2 of 2 for 100.0%.
    EXPECT_EQ(YieldCsv(rows).split(QStringLiteral("\r\n"))[1],
              QStringLiteral("2027-01-01,\"'=HYPERLINK(\"\"x\"\")\",2,0,0,0,0,1,50.0%,2,100.0%"));
    // The comma and the quotes make the field need quoting, but it gets no apostrophe, since it
    // does not begin like a formula.
    EXPECT_EQ(YieldCsv(plain).split(QStringLiteral("\r\n"))[1],
              QStringLiteral("2027-01-01,\"line 1, bay \"\"3\"\"\",2,0,0,0,0,1,50.0%,2,100.0%"));
    EXPECT_TRUE(YieldHtml(plain).contains(QStringLiteral("<td>line 1, bay &quot;3&quot;</td>")));
}

struct Cli {
    // Stays -1 when the program did not finish, which matches none of the codes the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the command-line program with `folder` as its working directory, so that relative paths,
// among them the default database, land in the test's own folder.
Cli RunCli(const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(VANTREL_CLI_PATH), args);
    Cli got;
    // False after 30 seconds, and also when the program could not be started. The second wait lets
    // a killed process end before the QProcess object is destroyed.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        return got;
    }
    got.exitCode = p.exitCode();
    got.out = QString::fromUtf8(p.readAllStandardOutput());
    got.err = QString::fromUtf8(p.readAllStandardError());
    return got;
}

// A file that cannot be opened reads as an empty text, so a report that was not written fails the
// caller's checks on its content.
QString ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(StationReportCommand, WritesYieldAndCertificate) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("r.sqlite"));
    {
        std::string error;
        // The store lives only in this block, so it is closed before the program, a separate
        // process, opens the same database.
        SqlStore store(*ParseStoreUrl(db.toStdString(), {}, &error));
        const StoredRun c = CertifiedRun();
        // BeginRun gives the id that the steps, the tables and the end of the run are stored
        // under, so it has to come first.
        const std::int64_t run = store.BeginRun(c.header);
        store.AddStep(run, c.steps[0]);
        for (const auto& t : c.tables) {
            store.AddCalibTable(run, t);
        }
        store.EndRun(run, Outcome::Fail, c.header.startedMs + 1000);
        // A second unit on the next day, 2027-01-02 01:00 UTC. It must be absent from the first
        // unit's certificate, and it is the one row left after --since.
        RunHeader other = c.header;
        other.cpuId = "000000000000000000000001";
        other.startedMs = kDay1 + kDay + kHour;
        store.EndRun(store.BeginRun(other), Outcome::Pass, other.startedMs + 1000);
    }
    const QString cert = dir.filePath(QStringLiteral("unit.html"));
    // The unit's id is given in groups of four, as a person may type it, and has to find the
    // record stored without spaces.
    Cli got = RunCli({QStringLiteral("station"), QStringLiteral("report"), QStringLiteral("--db"),
                      db, QStringLiteral("--unit"), QStringLiteral("3F00 1A22 0B51 3337 3530 3039"),
                      QStringLiteral("--html"), cert},
                     dir.path());
    EXPECT_EQ(got.exitCode, 0) << got.err.toStdString();
    const QString html = ReadFile(cert);
    EXPECT_TRUE(html.contains(QStringLiteral("Unit certificate 3F001A220B51333735303039")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"num\">2.2</td>")));
    EXPECT_FALSE(html.contains(QStringLiteral("000000000000000000000001")));

    const QString csv = dir.filePath(QStringLiteral("yield.csv"));
    got = RunCli(
        {QStringLiteral("station"), QStringLiteral("report"), QStringLiteral("--db"), db,
         QStringLiteral("--since"), QStringLiteral("2027-01-02"), QStringLiteral("--csv"), csv},
        dir.path());
    EXPECT_EQ(got.exitCode, 0) << got.err.toStdString();
    // The first day is cut off by --since, so the row after the heading is the second unit's.
    // value(1) gives an empty string when there is no such row, where an index would go out of
    // range.
    EXPECT_EQ(ReadFile(csv).split(QStringLiteral("\r\n")).value(1),
              QStringLiteral("2027-01-02,line <A>,1,1,1,0,0,1,100.0%,1,100.0%"));

    got = RunCli({QStringLiteral("station"), QStringLiteral("report"), QStringLiteral("--db"), db},
                 dir.path());
    EXPECT_EQ(got.exitCode, 0) << got.err.toStdString();
    // Without an output file the yield is printed: one line for each of the two days and one more.
    EXPECT_EQ(got.out.count(QLatin1Char('\n')), 3) << got.out.toStdString();
    EXPECT_TRUE(got.out.contains(QStringLiteral("2027-01-01  line <A>")));
}

TEST(StationReportCommand, Refusals) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QStringList args;
        int exitCode;
        const char* reason;
    };
    // Arguments that make no sense end with 2, and a report that finds no records ends with 1.
    // February 30 has the form of a date but does not exist, so the form alone is not enough.
    const Case cases[] = {
        {{QStringLiteral("--since"), QStringLiteral("2027-02-30")}, 2, "is not a date"},
        {{QStringLiteral("--csv"), QStringLiteral("a"), QStringLiteral("--html"),
          QStringLiteral("b")},
         2,
         "choose one of --csv and --html"},
        {{QStringLiteral("--db"), QStringLiteral("mysql://x/y")}, 2, "unknown database URL"},
        // A report makes no database where there is none.
        {{}, 1, "no station records at"},
    };
    for (const Case& c : cases) {
        const Cli got = RunCli(
            QStringList{QStringLiteral("station"), QStringLiteral("report")} + c.args, dir.path());
        EXPECT_EQ(got.exitCode, c.exitCode) << c.reason;
        EXPECT_TRUE(got.err.contains(QLatin1String(c.reason))) << got.err.toStdString();
    }
    // SQLite normally creates a missing database when it is opened, so the program has to look for
    // the file first. The name is the default one, in the working directory RunCli sets.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("station.sqlite"))));
}

}  // namespace
