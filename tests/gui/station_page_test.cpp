// The page "生产" of the main window: a plan opened with "打开方案", the
// database connected, and units run one after another by the station runner
// on the page's own thread, each shown live and counted, the records in the
// database. The units are the runner tests' fakes.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "station/sql_store.h"
#include "station/station_fakes.h"
#include "station/unit_source.h"
#include "support/program_fixture.h"

namespace {

using namespace vantrel::station;
using vantrel::station_test::FakeUnit;

constexpr char kPlan[] = R"toml(
[[step]]
kind = "identify"

[[step]]
kind = "check"
name = "dc"
  [[step.reading]]
  meter = "ch1_voltage"
  min = 1.95
  max = 2.05
  unit = "V"
)toml";

// Hands out the units the test gives it, then waits until it is given more
// or the line stops.
class QueuedUnits final : public UnitSource {
  public:
    void Add(FakeUnit* unit) {
        const std::lock_guard lock(mutex_);
        units_.push_back(unit);
        ready_.notify_all();
    }
    void StopWaiting() override {
        const std::lock_guard lock(mutex_);
        ready_.notify_all();
    }
    Unit* Next(const std::atomic<bool>& stop) override {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !units_.empty() || stop; });
        if (units_.empty() || stop) {
            return nullptr;
        }
        Unit* unit = units_.front();
        units_.pop_front();
        return unit;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<FakeUnit*> units_;
};

FakeUnit* Reading(FakeUnit& unit, const char* cpu, double volts) {
    unit.device.cpuId = cpu;
    unit.readings.meters["ch1_voltage"] = volts;
    return &unit;
}

class StationPageTest : public QObject {
    Q_OBJECT

  private slots:
    void runsUnitsLiveAndRecordsThem();
};

void StationPageTest::runsUnitsLiveAndRecordsThem() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString planPath = dir.filePath(QStringLiteral("plan.toml"));
    {
        QFile f(planPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kPlan);
    }
    QueuedUnits source;  // outlives the window
    WindowFixture p;
    p.form->SetStationUnits(&source);
    auto* start = p.Get<QPushButton>("ButtonStart");
    QVERIFY(!start->isEnabled());  // no plan yet

    // "打开方案" with the plan chosen; the database beside it connects.
    QTimer::singleShot(0, p.form.get(), [&p, planPath] {
        auto* dialog = p.form->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(planPath);
        static_cast<QDialog*>(dialog)->accept();
    });
    p.Get<QPushButton>("ButtonOpenPlan")->click();
    auto* steps = p.Get<QTableWidget>("TableSteps");
    QCOMPARE(steps->rowCount(), 2);
    QCOMPARE(steps->item(1, 0)->text(), QStringLiteral("dc"));
    const QString dbFile = dir.filePath(QStringLiteral("station.sqlite"));
    QCOMPARE(p.Get<QLineEdit>("EditDbInUse")->text(), QStringLiteral("sqlite:") + dbFile);
    QVERIFY(start->isEnabled());

    p.Get<QLineEdit>("EditStation")->setText(QStringLiteral("工位 3"));
    FakeUnit good;
    FakeUnit bad;
    source.Add(Reading(good, "AAAAAAAAAAAAAAAAAAAAAAAA", 2.0));
    start->click();
    QVERIFY(!start->isEnabled());
    auto* verdict = p.Get<QLabel>("LabelVerdict");
    auto* units = p.Get<QTableWidget>("TableUnits");
    QTRY_COMPARE(units->rowCount(), 1);
    QCOMPARE(verdict->text(), QStringLiteral("PASS"));
    QCOMPARE(steps->item(1, 2)->text(), QStringLiteral("通过"));
    QCOMPARE(p.Get<QLineEdit>("EditUnit")->text(), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAA"));

    // The next unit reads out of its limits.
    source.Add(Reading(bad, "BBBBBBBBBBBBBBBBBBBBBBBB", 2.2));
    QTRY_COMPARE(units->rowCount(), 2);
    QCOMPARE(verdict->text(), QStringLiteral("FAIL"));
    QCOMPARE(steps->item(1, 2)->text(), QStringLiteral("失败"));
    QCOMPARE(units->item(0, 1)->text(), QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBB"));
    QCOMPARE(units->item(0, 3)->text(), QStringLiteral("FAIL"));
    QCOMPARE(units->item(1, 3)->text(), QStringLiteral("PASS"));
    QVERIFY(p.Get<QLabel>("LabelCounts")
                ->text()
                .startsWith(QStringLiteral("单元：2  通过：1  一次通过率：50.0%")));

    p.Get<QPushButton>("ButtonStop")->click();
    QTRY_VERIFY(start->isEnabled());

    // Both runs are in the database, with the station's name.
    std::string error;
    SqlStore store(*ParseStoreUrl("sqlite:" + dbFile.toStdString(), {}, &error));
    const auto runs = store.ReadRuns({});
    QCOMPARE(runs.size(), std::size_t{2});
    QCOMPARE(runs[0].header.station, std::string("工位 3"));
    QCOMPARE(runs[0].result, Outcome::Pass);
    QCOMPARE(runs[1].result, Outcome::Fail);
    QCOMPARE(runs[1].steps.size(), std::size_t{2});

    // Connected again, the page shows today's units from the database.
    p.Get<QPushButton>("ButtonOpenDb")->click();
    QCOMPARE(units->rowCount(), 2);
}

}  // namespace

QTEST_MAIN(StationPageTest)
#include "station_page_test.moc"
