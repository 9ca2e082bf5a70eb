// The page "生产" of the whole program against the virtual instrument over
// the network: the plan runs on the unit connected to the window's own link,
// and its record lands in the database beside the plan. The operator gives
// the serial number on the page, and a Lua command's output comes through
// the Lua page's listener.

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include "station/sql_store.h"
#include "station/store_url.h"
#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

using namespace vantrel::station;

constexpr int kRunWaitMs = 30000;
// The Lua listener's ports of these tests, apart from every other test's.
constexpr int kLuaPort = 31421;
constexpr int kBusyLuaPort = 31422;
// A stop is shown well within this.
constexpr int kStopMs = 2000;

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

// The serial number asked for, then a Lua command whose printed output
// must match.
QByteArray SerialLuaPlanText() {
    return QByteArrayLiteral(R"toml(
[[step]]
kind = "identify"
ask_serial = true

[[step]]
kind = "check"
name = "Lua"
  [[step.lua]]
  command = "print(6 * 7)"
  expect = "42"
)toml");
}

QString WritePlan(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("plan.toml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// The program on the network interface to the simulator's port, its Lua
// listener on `luaPort`, with `planPath` opened on the page "生产".
std::unique_ptr<WholeProgram> ProgramWithPlan(const QTemporaryDir& dir, int port, int luaPort,
                                              const QString& planPath) {
    const QString ini = WriteNetworkIni(dir);
    QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("Lua/ListenPort"), luaPort);
    auto p = std::make_unique<WholeProgram>(ini);
    p->Get<QLineEdit>("EditScanPort")->setText(QString::number(port));
    QTimer::singleShot(0, p->form1.get(), [&p, planPath] {
        auto* dialog = p->form1->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(planPath);
        static_cast<QDialog*>(dialog)->accept();
    });
    p->Get<QPushButton>("ButtonOpenPlan")->click();
    return p;
}

QString StepTexts(WholeProgram& p) {
    auto* steps = p.Get<QTableWidget>("TableSteps");
    QStringList states;
    for (int r = 0; r < steps->rowCount(); ++r) {
        states << steps->item(r, 2)->text() + QLatin1Char(' ') + steps->item(r, 3)->text();
    }
    return states.join(QStringLiteral(" | "));
}

std::vector<StoredRun> RecordedRuns(const QTemporaryDir& dir) {
    std::string error;
    SqlStore store(*ParseStoreUrl(
        "sqlite:" + dir.filePath(QStringLiteral("station.sqlite")).toStdString(), {}, &error));
    return store.ReadRuns({});
}

}  // namespace

class StationSimTest : public QObject {
    Q_OBJECT

  private slots:
    void planRunsOnTheConnectedUnit();
    void serialAndLuaCommandRunInTheWindow();
    void stopEndsTheSerialPromptAtOnce();
    void luaListenerThatCannotOpenFailsTheStep();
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

void StationSimTest::serialAndLuaCommandRunInTheWindow() {
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                   QStringLiteral("--lua-out-port"), QString::number(kLuaPort)});
    QVERIFY(sim.UdpPort() > 0);
    QTemporaryDir dir;
    auto p = ProgramWithPlan(dir, sim.UdpPort(), kLuaPort, WritePlan(dir, SerialLuaPlanText()));
    // On the page "生产", where the operator looks.
    p->Get<QTabWidget>("PageControl1")->setCurrentWidget(p->Get<QWidget>("ScrollBoxStation"));
    p->form1->show();
    QVERIFY(QTest::qWaitForWindowActive(p->form1.get()));
    auto* listen = p->Get<QCheckBox>("CheckBoxUDP777");
    QVERIFY(!listen->isChecked());
    auto* start = p->Get<QPushButton>("ButtonStart");
    QVERIFY2(start->isEnabled(), qPrintable(p->Get<QLabel>("LabelState")->text()));
    start->click();

    // The unit waits for its number: the field takes the scanner's keys.
    auto* serial = p->Get<QLineEdit>("EditStationSerial");
    QTRY_VERIFY_WITH_TIMEOUT(serial->isEnabled(), kRunWaitMs);
    QTRY_VERIFY(serial->hasFocus());
    QVERIFY(!serial->styleSheet().isEmpty());
    QCOMPARE(serial->placeholderText(), QStringLiteral("扫描或输入序列号后按回车"));
    // Blanks alone are no number: refused in the field, still asked for.
    QTest::keyClicks(serial, QStringLiteral("   "));
    QTest::keyClick(serial, Qt::Key_Return);
    QVERIFY(serial->isEnabled());
    QVERIFY(serial->text().isEmpty());
    QCOMPARE(serial->placeholderText(), QStringLiteral("序列号为空：请扫描或输入序列号后按回车"));
    QTest::keyClicks(serial, QStringLiteral("SN-0042  "));
    QTest::keyClick(serial, Qt::Key_Return);
    QVERIFY(!serial->isEnabled());

    auto* units = p->Get<QTableWidget>("TableUnits");
    QTRY_COMPARE_WITH_TIMEOUT(units->rowCount(), 1, kRunWaitMs);
    QVERIFY2(p->Get<QLabel>("LabelVerdict")->text() == QStringLiteral("PASS"),
             qPrintable(StepTexts(*p)));
    QCOMPARE(units->item(0, 2)->text(), QStringLiteral("SN-0042"));
    // The station opened the Lua page's listener, as its box would.
    QVERIFY(listen->isChecked());
    p->Get<QPushButton>("ButtonStop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), kStopMs);

    const auto runs = RecordedRuns(dir);
    QCOMPARE(runs.size(), std::size_t{1});
    QCOMPARE(runs[0].result, Outcome::Pass);
    QCOMPARE(runs[0].header.serial, std::string("SN-0042"));
    QCOMPARE(runs[0].steps.size(), std::size_t{2});
    QCOMPARE(runs[0].steps[1].measurements.size(), std::size_t{1});
    QCOMPARE(runs[0].steps[1].measurements[0].text, std::string("42"));
    p->form1->close();
}

void StationSimTest::stopEndsTheSerialPromptAtOnce() {
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")});
    QVERIFY(sim.UdpPort() > 0);
    QTemporaryDir dir;
    auto p = ProgramWithPlan(dir, sim.UdpPort(), kLuaPort, WritePlan(dir, SerialLuaPlanText()));
    auto* start = p->Get<QPushButton>("ButtonStart");
    start->click();
    auto* serial = p->Get<QLineEdit>("EditStationSerial");
    QTRY_VERIFY_WITH_TIMEOUT(serial->isEnabled(), kRunWaitMs);

    p->Get<QPushButton>("ButtonStop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), kStopMs);
    QVERIFY(!serial->isEnabled());
    QVERIFY(serial->styleSheet().isEmpty());
    const auto runs = RecordedRuns(dir);
    QCOMPARE(runs.size(), std::size_t{1});
    QCOMPARE(runs[0].result, Outcome::Interrupted);
    QVERIFY(runs[0].header.serial.empty());
    p->form1->close();
}

void StationSimTest::luaListenerThatCannotOpenFailsTheStep() {
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")});
    QVERIFY(sim.UdpPort() > 0);
    // Another program holds the port.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, kBusyLuaPort, QAbstractSocket::DontShareAddress));
    QTemporaryDir dir;
    const QByteArray plan = QByteArrayLiteral(R"toml(
[[step]]
kind = "check"
name = "Lua"
  [[step.lua]]
  command = "print(1)"
  expect = "1"
)toml");
    auto p = ProgramWithPlan(dir, sim.UdpPort(), kBusyLuaPort, WritePlan(dir, plan));
    p->Get<QPushButton>("ButtonStart")->click();
    auto* units = p->Get<QTableWidget>("TableUnits");
    QTRY_COMPARE_WITH_TIMEOUT(units->rowCount(), 1, kRunWaitMs);
    QCOMPARE(p->Get<QLabel>("LabelVerdict")->text(), QStringLiteral("FAIL"));
    // The listener's own words, with the port it could not open.
    const QString why = p->Get<QTableWidget>("TableSteps")->item(0, 3)->text();
    QVERIFY2(why.contains(QString::number(kBusyLuaPort)), qPrintable(why));
    QVERIFY(!p->Get<QCheckBox>("CheckBoxUDP777")->isChecked());
    p->Get<QPushButton>("ButtonStop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(p->Get<QPushButton>("ButtonStart")->isEnabled(), kStopMs);
    p->form1->close();
}

QTEST_MAIN(StationSimTest)
#include "station_sim_test.moc"
