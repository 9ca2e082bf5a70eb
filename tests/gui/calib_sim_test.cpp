// The calibration window of the whole program against the virtual
// instrument: points written with the window's buttons, read back, copied to
// the other ranges, and still there after the instrument restarts. What the
// instrument holds is read from its state file, which stands in for its flash.

#include <memory>
#include <optional>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "calib/calib_block.h"
#include "calib/calib_readout.h"
#include "support/program_fixture.h"
#include "support/simulator.h"

namespace calib = vantrel::calib;

namespace {

// The simulator on a free loopback port, with its calibration kept in `state`.
QStringList SimArgs(const QString& state) {
    return {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--state"),
            state};
}

// The table in the simulator's state file: a "calib" line of 464 bytes in hex.
std::optional<calib::CalibBlock> InstrumentTable(const QString& state) {
    QFile file(state);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith("calib ")) {
            continue;
        }
        const QByteArray bytes = QByteArray::fromHex(line.mid(6));
        if (bytes.size() != static_cast<int>(calib::kCalibDataBytes)) {
            return std::nullopt;
        }
        calib::CalibWords words{};
        for (std::size_t i = 0; i < words.size(); ++i) {
            words[i] = vantrel::frame::ReadU16BE(
                reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 2 * i);
        }
        return calib::CalibFromWords(words);
    }
    return std::nullopt;
}

struct CalibProgram {
    explicit CalibProgram(const QTemporaryDir& dir)
        : program([&] {
              const QString ini = dir.filePath(QStringLiteral("app.ini"));
              QSettings s(ini, QSettings::IniFormat);
              s.setValue(QStringLiteral("Main/CommInterface"), 0);
              s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
              return ini;
          }()) {
        program.formCalib->show();
    }
    // A capture shows the link talks to the port: a request sent while the
    // new port was on its way to the communication thread goes unanswered.
    bool UsePort(int port) {
        program.Get<QLineEdit>("EditScanPort")->setText(QString::number(port));
        auto* autoRefresh = program.Get<QCheckBox>("CheckBoxAutoReadWave");
        const int plotted = program.plotted;
        autoRefresh->setChecked(true);
        const bool talking = QTest::qWaitFor([&] { return program.plotted > plotted; }, 10000);
        autoRefresh->setChecked(false);
        return talking;
    }
    template <typename T>
    T* Get(const char* name) const {
        return program.formCalib->findChild<T*>(QLatin1String(name));
    }
    void Click(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }
    QStringList Log() const {
        return Get<QPlainTextEdit>("Memo1")->toPlainText().split(QLatin1Char('\n'));
    }
    int Count(const QString& line) const { return static_cast<int>(Log().count(line)); }
    // The readouts printed so far.
    int Readouts() const { return Count(QStringLiteral("读校准参数成功")); }
    // A press of "读校准参数" and the readout it prints.
    QStringList ReadTable() {
        const int before = Readouts();
        Click("Button12");
        if (!QTest::qWaitFor([&] { return Readouts() > before; }, 5000)) {
            return {};
        }
        return Readout(Readouts());
    }
    // The readout lines after the `n`-th "读校准参数成功" (from 1).
    QStringList Readout(int n) const {
        const QStringList log = Log();
        int seen = 0;
        for (int i = 1; i < log.size(); ++i) {
            if (log[i] == QStringLiteral("读校准参数成功") && ++seen == n) {
                return log.mid(i - 1, 38);
            }
        }
        return {};
    }

    WholeProgram program;
};

QString Ack10(unsigned r) {
    return QString::asprintf("写入成功. 10H指令, 寄存器0x%04X", r);
}

// The x a point button took, as its log line shows it: "...: x1=123.456, y1=...".
QString LoggedX(const QString& line) {
    const qsizetype from = line.indexOf(QLatin1Char('=')) + 1;
    return line.mid(from, line.indexOf(QLatin1Char(',')) - from);
}

QString Decimals(float v) {
    return QString::asprintf("%0.3f", static_cast<double>(v));
}

}  // namespace

class CalibSimTest : public QObject {
    Q_OBJECT

  private slots:
    void pointsReadBackCopyAndSurviveRestart();
    void quickPressesAllReachTheInstrument();
};

void CalibSimTest::pointsReadBackCopyAndSurviveRestart() {
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state"));
    auto sim = std::make_unique<Simulator>(SimArgs(state));
    const int port = sim->UdpPort();
    QVERIFY(port > 0);
    CalibProgram p(dir);
    QVERIFY(p.UsePort(port));

    // The live readings come with the captures: take a few, so that x is real.
    auto* autoRefresh = p.program.Get<QCheckBox>("CheckBoxAutoReadWave");
    autoRefresh->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(
        p.program.form1->LiveAdcValues()[0] != 0.0F && p.program.form1->LiveAdcValues()[1] != 0.0F,
        10000);
    autoRefresh->setChecked(false);

    p.Click("Button17");
    QTRY_COMPARE_WITH_TIMEOUT(p.Count(QStringLiteral("写入成功. 06H指令, 寄存器0xBFFF = 0x0001")),
                              1, 5000);

    // One point at a time, each after the last one's acknowledgement.
    const struct {
        const char* box;
        const char* y;
        const char* button;
        unsigned reg;
    } points[] = {
        {"EditCH1Volt_X1", "0.5", "ButtonWriteCH1", 0xC000},
        {"EditCH1Volt_X2", "9.5", "Button1", 0xC004},
        {"EditCH2Volt_X1", "0.25", "Button2", 0xC040},
        {"EditCH2Volt_X2", "4.75", "Button3", 0xC044},
    };
    QStringList xs;
    for (const auto& pt : points) {
        p.Get<QLineEdit>(pt.box)->setText(QString::fromUtf8(pt.y));
        p.Click(pt.button);
        xs << LoggedX(p.Log().last());
        QTRY_COMPARE_WITH_TIMEOUT(p.Count(Ack10(pt.reg)), 1, 5000);
    }
    std::optional<calib::CalibBlock> held;
    QTRY_VERIFY_WITH_TIMEOUT((held = InstrumentTable(state)) && held->ch2[0].y2 == 4.75F, 5000);
    calib::CalibGroup ch1 = held->ch1[0];
    const calib::CalibGroup ch2 = held->ch2[0];
    QCOMPARE(QStringList({Decimals(ch1.x1), Decimals(ch1.x2), Decimals(ch2.x1), Decimals(ch2.x2)}),
             xs);
    QCOMPARE(ch1.y1, 0.5F);
    QCOMPARE(ch1.y2, 9.5F);
    QCOMPARE(ch2.y1, 0.25F);

    // The readout shows what the instrument holds.
    QCOMPARE(p.ReadTable(), calib::CalibReadout(*held));

    // A point written after that readout, and the copy pressed before its
    // acknowledgement: the copy reads the table again and takes range 1 as
    // the instrument holds it then, not as last printed.
    p.Get<QLineEdit>("EditCH1Volt_X2")->setText(QStringLiteral("8.5"));
    p.Click("Button1");
    const QString newX2 = LoggedX(p.Log().last());
    p.Click("Button10");
    QTRY_COMPARE_WITH_TIMEOUT(p.Count(Ack10(0xC000)), 2, 5000);
    QCOMPARE(p.Count(QStringLiteral("复制X1档位的校准参数到其他档位")), 1);
    QTRY_VERIFY_WITH_TIMEOUT((held = InstrumentTable(state)) && held->ch2[7].y2 != ch2.y2, 5000);
    QCOMPARE(held->ch1[0].y2, 8.5F);
    QCOMPARE(Decimals(held->ch1[0].x2), newX2);
    ch1 = held->ch1[0];
    float divisor = 1;
    for (std::size_t r = 0; r < 8; ++r, divisor *= 2) {
        for (const auto& [got, one] :
             {std::pair{held->ch1[r], ch1}, std::pair{held->ch2[r], ch2}}) {
            QCOMPARE(got.x1, one.x1);
            QCOMPARE(got.x2, one.x2);
            QCOMPARE(got.y1, one.y1 / divisor);
            QCOMPARE(got.y2, one.y2 / divisor);
        }
    }
    // The copy printed the table it read; this readout shows the copy.
    const QStringList copied = p.ReadTable();
    QCOMPARE(copied, calib::CalibReadout(*held));

    // The instrument keeps its table over a restart.
    sim.reset();
    sim = std::make_unique<Simulator>(SimArgs(state));
    const int again = sim->UdpPort();
    QVERIFY(again > 0);
    QVERIFY(p.UsePort(again));
    QCOMPARE(p.ReadTable(), copied);
    QVERIFY(!p.Log().join(QLatin1Char('\n')).contains(QStringLiteral("异常")));
}

void CalibSimTest::quickPressesAllReachTheInstrument() {
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state"));
    Simulator sim(SimArgs(state));
    const int port = sim.UdpPort();
    QVERIFY(port > 0);
    CalibProgram p(dir);
    QVERIFY(p.UsePort(port));

    const struct {
        const char* box;
        const char* button;
    } presses[] = {
        {"EditCH1Volt_X1", "ButtonWriteCH1"}, {"EditCH1Volt_X2", "Button1"},
        {"EditCH2Volt_X1", "Button2"},        {"EditCH2Volt_X2", "Button3"},
        {"EditLoadVolt1", "Button4"},         {"EditLoadVolt2", "Button5"},
        {"EditTVCCVolt1", "Button8"},         {"EditTVCCVolt2", "Button9"},
    };
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        p.Get<QLineEdit>(presses[i].box)->setText(QString::number(1.5 * double(i + 1)));
    }
    // As fast as a test can press them: no event is handled in between.
    for (const auto& press : presses) {
        p.Click(press.button);
    }
    const auto allHeld = [&] {
        const auto b = InstrumentTable(state);
        if (!b) {
            return false;
        }
        const float held[] = {b->ch1[0].y1,   b->ch1[0].y2,   b->ch2[0].y1,   b->ch2[0].y2,
                              b->loadVolt.y1, b->loadVolt.y2, b->tvccVolt.y1, b->tvccVolt.y2};
        for (std::size_t i = 0; i < std::size(held); ++i) {
            if (held[i] != static_cast<float>(1.5 * double(i + 1))) {
                return false;
            }
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allHeld(), 5000);
}

QTEST_MAIN(CalibSimTest)
#include "calib_sim_test.moc"
