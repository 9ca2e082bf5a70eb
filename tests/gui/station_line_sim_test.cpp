// The page "生产" of the whole program taking a line of vantrel-sim units
// through a plan that upgrades each and measures a capture: over USB the
// units come one after another on one pseudo-terminal, each with its own
// CPU id, one of them pulled during its upgrade; over the network the
// capture is measured and the upgrade refused with the window's reason.

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "station/capture_taker.h"
#include "station/sql_store.h"
#include "station/store_url.h"
#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

using namespace vantrel::station;

constexpr int kRunWaitMs = 30000;

// A generator wave measured in a capture, then a meter read: the link must
// be back from the captures to the plan's own exchanges.
constexpr const char* kCaptureCheck = R"toml(
[[step]]
kind = "check"
name = "generator into CH1"
settle_ms = 50
  [[step.set]]
  output = "generator"
  wave = "sine"
  vpp_mv = 2000
  frequency_hz = 1000
  [[step.reading]]
  capture = "peak_to_peak_v"
  channel = 1
  min = 1.8
  max = 2.2
  unit = "V"
  [[step.reading]]
  capture = "frequency_hz"
  channel = 1
  min = 990
  max = 1010
  unit = "Hz"

[[step]]
kind = "check"
name = "DC output into CH1"
settle_ms = 100
  [[step.set]]
  output = "generator_off"
  [[step.set]]
  output = "dc_volts"
  value = 2000
  [[step.reading]]
  meter = "ch1_voltage"
  min = 1.9
  max = 2.1
  unit = "V"
)toml";

constexpr const char* kUpgrade = R"toml(
[[step]]
kind = "upgrade"
image = "fw.bin"
software_version = "0104"
)toml";

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A plan of `steps` in `dir`, with the image its upgrade names.
QString WritePlan(const QTemporaryDir& dir, const QByteArray& steps) {
    QByteArray image(64 * 1024, '\0');
    for (qsizetype i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    WriteFile(dir, QStringLiteral("fw.bin"), image);
    return WriteFile(dir, QStringLiteral("plan.toml"), steps);
}

// Opens `plan` on the page through its open dialog; the page opens the
// database beside it.
void OpenPlan(WholeProgram& p, const QString& plan) {
    QTimer::singleShot(0, p.form1.get(), [&p, plan] {
        auto* dialog = p.form1->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(plan);
        static_cast<QDialog*>(dialog)->accept();
    });
    p.Get<QPushButton>("ButtonOpenPlan")->click();
}

// Each step's state and message, for a failure's message.
QString StepsText(WholeProgram& p) {
    auto* steps = p.Get<QTableWidget>("TableSteps");
    QStringList states;
    for (int r = 0; r < steps->rowCount(); ++r) {
        states << steps->item(r, 0)->text() + QLatin1Char(' ') + steps->item(r, 2)->text() +
                      QLatin1Char(' ') + steps->item(r, 3)->text();
    }
    return states.join(QStringLiteral(" | "));
}

std::vector<StoredRun> Runs(const QTemporaryDir& dir) {
    std::string error;
    SqlStore store(*ParseStoreUrl(
        "sqlite:" + dir.filePath(QStringLiteral("station.sqlite")).toStdString(), {}, &error));
    return store.ReadRuns({});
}

// A unit on the pseudo-terminal `tty` with CPU id `cpu`, reporting version
// 0104 once upgraded.
std::unique_ptr<Simulator> Unit(const QString& tty, const QString& cpu,
                                const QStringList& extra = {}) {
    auto sim = std::make_unique<Simulator>(
        QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                    QStringLiteral("--serial-link"), tty, QStringLiteral("--cpu-id"), cpu,
                    QStringLiteral("--flashed-version"), QStringLiteral("0104")} +
        extra);
    if (sim->Line(QStringLiteral("ready serial")).isEmpty()) {
        qFatal("the unit %s did not start", qPrintable(cpu));
    }
    return sim;
}

}  // namespace

class StationLineSimTest : public QObject {
    Q_OBJECT

  private slots:
    void unitsOneAfterAnotherOverUsb();
    void overTheNetworkTheCaptureIsMeasuredAndTheUpgradeRefused();
};

void StationLineSimTest::unitsOneAfterAnotherOverUsb() {
    const QString cpus[] = {
        QStringLiteral("A1000000000000000000000A"), QStringLiteral("B2000000000000000000000B"),
        QStringLiteral("C3000000000000000000000C"), QStringLiteral("D4000000000000000000000D")};
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("tty"));
    const QString plan = WritePlan(dir, QByteArrayLiteral(R"toml(
[[step]]
kind = "identify"
software_version = "0103"
)toml") + kUpgrade + kCaptureCheck);
    auto sim = Unit(tty, cpus[0]);
    WholeProgram p(WriteSerialIni(dir, tty));
    p.Get<QPushButton>("Button101")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        p.Get<QLabel>("LabelPort")->text().startsWith(QStringLiteral("当前串口已打开:")), 5000);
    OpenPlan(p, plan);
    auto* start = p.Get<QPushButton>("ButtonStart");
    auto* state = p.Get<QLabel>("LabelState");
    QVERIFY2(start->isEnabled(), qPrintable(state->text()));
    start->click();

    auto* units = p.Get<QTableWidget>("TableUnits");
    auto* unit = p.Get<QLineEdit>("EditUnit");
    auto* verdict = p.Get<QLabel>("LabelVerdict");
    const auto ran = [&](int n, const QString& result) {
        QTRY_COMPARE_WITH_TIMEOUT(units->rowCount(), n, kRunWaitMs);
        QVERIFY2(verdict->text() == result, qPrintable(StepsText(p)));
        QCOMPARE(unit->text(), cpus[n - 1]);
        // The newest unit is on top.
        QCOMPARE(units->item(0, 1)->text(), cpus[n - 1]);
    };
    ran(1, QStringLiteral("PASS"));
    if (QTest::currentTestFailed()) {
        return;
    }
    // The wave measured was shown, and the captures are off again.
    QVERIFY(p.plotted > 0);
    QVERIFY(!p.Get<QCheckBox>("CheckBoxAutoReadWave")->isChecked());
    QCOMPARE(p.Get<QComboBox>("ComboBoxSampleSize")->currentIndex(), kCaptureDepthIndex);
    QCOMPARE(p.Get<QComboBox>("ComboBoxFreq")->currentIndex(), kCaptureRateIndex);

    sim.reset();
    sim = Unit(tty, cpus[1]);
    ran(2, QStringLiteral("PASS"));
    if (QTest::currentTestFailed()) {
        return;
    }

    // Pulled while its image goes out (each reply 5 ms late, so that takes
    // a while): interrupted, and the line goes on with the next.
    sim.reset();
    sim = Unit(tty, cpus[2], {QStringLiteral("--delay"), QStringLiteral("5")});
    auto* upgrade = p.Get<QLabel>("LabelUpgrade");
    QTRY_VERIFY_WITH_TIMEOUT(
        unit->text() == cpus[2] && upgrade->text().startsWith(QStringLiteral("进度：")),
        kRunWaitMs);
    sim.reset();
    ran(3, QStringLiteral("中断"));
    if (QTest::currentTestFailed()) {
        return;
    }
    sim = Unit(tty, cpus[3]);
    ran(4, QStringLiteral("PASS"));
    if (QTest::currentTestFailed()) {
        return;
    }

    p.Get<QPushButton>("ButtonStop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), kRunWaitMs);

    const std::vector<StoredRun> runs = Runs(dir);
    QCOMPARE(runs.size(), std::size_t{4});
    const Outcome results[] = {Outcome::Pass, Outcome::Pass, Outcome::Interrupted, Outcome::Pass};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        QCOMPARE(runs[i].header.cpuId, cpus[i].toStdString());
        QCOMPARE(runs[i].result, results[i]);
    }
    const StepRecord& pulled = runs[2].steps[1];
    QCOMPARE(pulled.result, Outcome::Interrupted);
    QVERIFY2(QString::fromStdString(pulled.message).contains(QStringLiteral("串口已断开")),
             pulled.message.c_str());
    // The capture's figures, as the command line's station records them.
    const std::vector<Measurement>& measured = runs[0].steps[2].measurements;
    QCOMPARE(measured.size(), std::size_t{2});
    QCOMPARE(measured[0].name, std::string("ch1 peak_to_peak_v"));
    QVERIFY(measured[0].value && *measured[0].value > 1.8 && *measured[0].value < 2.2);
    QCOMPARE(measured[1].name, std::string("ch1 frequency_hz"));
    QVERIFY(measured[1].value && *measured[1].value > 990 && *measured[1].value < 1010);
    p.form1->close();
}

void StationLineSimTest::overTheNetworkTheCaptureIsMeasuredAndTheUpgradeRefused() {
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")});
    const int port = sim.UdpPort();
    QVERIFY(port > 0);
    QTemporaryDir dir;
    // The upgrade goes on, so that the capture after it runs too.
    const QString plan = WritePlan(
        dir, QByteArray(kUpgrade).replace("software_version", "go_on = true\nsoftware_version") +
                 kCaptureCheck);
    WholeProgram p(WriteNetworkIni(dir));
    p.Get<QLineEdit>("EditScanPort")->setText(QString::number(port));
    OpenPlan(p, plan);
    auto* start = p.Get<QPushButton>("ButtonStart");
    QVERIFY2(start->isEnabled(), qPrintable(p.Get<QLabel>("LabelState")->text()));
    start->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.Get<QTableWidget>("TableUnits")->rowCount(), 1, kRunWaitMs);
    p.Get<QPushButton>("ButtonStop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), kRunWaitMs);

    const std::vector<StoredRun> runs = Runs(dir);
    QCOMPARE(runs.size(), std::size_t{1});
    QCOMPARE(runs[0].result, Outcome::Fail);
    const std::vector<StepRecord>& steps = runs[0].steps;
    QCOMPARE(steps.size(), std::size_t{3});
    QCOMPARE(steps[0].result, Outcome::Fail);
    QCOMPARE(QString::fromStdString(steps[0].message),
             QStringLiteral("升级固件，需要选择USB通信接口"));
    QVERIFY2(steps[1].result == Outcome::Pass && steps[2].result == Outcome::Pass,
             qPrintable(StepsText(p)));
    QVERIFY(p.plotted > 0);
    QVERIFY(!p.Get<QCheckBox>("CheckBoxAutoReadWave")->isChecked());
    p.form1->close();
}

QTEST_MAIN(StationLineSimTest)
#include "station_line_sim_test.moc"
