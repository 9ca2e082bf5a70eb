// The page "生产" of the whole program against the virtual instrument over
// the network: the plan runs on the unit connected to the window's own link,
// and its record lands in the database beside the plan.

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "station/sql_store.h"
#include "station/store_url.h"
#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

using namespace vantrel::station;

constexpr int kRunWaitMs = 30000;

// Every kind of exchange the window's link carries for a plan: the device
// block, the calibration table written and read back, an output set and
// the meters read, GPIO written and read back.
QByteArray PlanText() {
    return QByteArrayLiteral(R"toml(
[[step]]
kind = "identify"
hardware_version = "0200"

[[step]]
kind = "calibration"
restore_file = ")toml") +
           QByteArrayLiteral(VANTREL_STATION_DOCS) + QByteArrayLiteral(R"toml(/tables/model.cal"

[[step]]
kind = "check"
name = "DC output into CH1"
settle_ms = 100
  [[step.set]]
  output = "dc_volts"
  value = 2000
  [[step.reading]]
  meter = "ch1_voltage"
  min = 1.9
  max = 2.1
  unit = "V"

[[step]]
kind = "check"
name = "GPIO"
  [[step.gpio]]
  write = 0x155
  [[step.gpio]]
  write = 0x2AA
)toml");
}

}  // namespace

class StationSimTest : public QObject {
    Q_OBJECT

  private slots:
    void planRunsOnTheConnectedUnit();
};

void StationSimTest::planRunsOnTheConnectedUnit() {
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")});
    const int port = sim.UdpPort();
    QVERIFY(port > 0);
    QTemporaryDir dir;
    const QString planPath = dir.filePath(QStringLiteral("plan.toml"));
    {
        QFile f(planPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(PlanText());
    }
    const QString ini = WriteNetworkIni(dir);
    WholeProgram p(ini);
    p.Get<QLineEdit>("EditScanPort")->setText(QString::number(port));

    QTimer::singleShot(0, p.form1.get(), [&p, planPath] {
        auto* dialog = p.form1->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(planPath);
        static_cast<QDialog*>(dialog)->accept();
    });
    p.Get<QPushButton>("ButtonOpenPlan")->click();
    auto* start = p.Get<QPushButton>("ButtonStart");
    auto* state = p.Get<QLabel>("LabelState");
    QVERIFY2(start->isEnabled(), qPrintable(state->text()));

    // A capture running takes the link's turns: the line does not start.
    auto* autoRead = p.Get<QCheckBox>("CheckBoxAutoReadWave");
    autoRead->setChecked(true);
    start->click();
    QVERIFY(start->isEnabled());
    QVERIFY(state->text().contains(QStringLiteral("自动刷新")));
    autoRead->setChecked(false);

    start->click();
    QVERIFY(!start->isEnabled());
    // Nor does one start while the line runs.
    QVERIFY(!autoRead->isEnabled());
    auto* units = p.Get<QTableWidget>("TableUnits");
    QTRY_COMPARE_WITH_TIMEOUT(units->rowCount(), 1, kRunWaitMs);
    auto* steps = p.Get<QTableWidget>("TableSteps");
    QStringList states;
    for (int r = 0; r < steps->rowCount(); ++r) {
        states << steps->item(r, 2)->text() + QLatin1Char(' ') + steps->item(r, 3)->text();
    }
    QVERIFY2(p.Get<QLabel>("LabelVerdict")->text() == QStringLiteral("PASS"),
             qPrintable(states.join(QStringLiteral(" | "))));
    const QString cpuId = p.Get<QLineEdit>("EditUnit")->text();
    QCOMPARE(cpuId.size(), 24);
    QCOMPARE(units->item(0, 3)->text(), QStringLiteral("PASS"));

    // Still connected, the same unit is not the next one: the line waits
    // until it is stopped.
    p.Get<QPushButton>("ButtonStop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), kRunWaitMs);
    QCOMPARE(units->rowCount(), 1);
    QVERIFY(autoRead->isEnabled());

    std::string error;
    SqlStore store(*ParseStoreUrl(
        "sqlite:" + dir.filePath(QStringLiteral("station.sqlite")).toStdString(), {}, &error));
    const auto runs = store.ReadRuns({});
    QCOMPARE(runs.size(), std::size_t{1});
    QCOMPARE(runs[0].result, Outcome::Pass);
    QCOMPARE(runs[0].header.cpuId, cpuId.toStdString());
    QCOMPARE(runs[0].steps.size(), std::size_t{4});
    for (const auto& step : runs[0].steps) {
        QCOMPARE(step.result, Outcome::Pass);
    }
    // The tables as found and as left, read back over the link.
    QCOMPARE(runs[0].tables.size(), std::size_t{2});
    QVERIFY(!runs[0].tables[0].bytes.empty());
    p.form1->close();
}

QTEST_MAIN(StationSimTest)
#include "station_sim_test.moc"
