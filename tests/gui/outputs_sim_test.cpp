// The outputs of the whole program against the virtual instrument, which
// loops its DAC back to CH1: what the generator and the DC page set is seen
// in the captures the program plots, measured from the plotted samples.

#include <cmath>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

constexpr int kPlotWaitMs = 15000;

// CH1 as last plotted: its times (µs) and volts.
struct Trace {
    std::vector<double> t;
    std::vector<double> v;

    explicit Trace(const QCustomPlot* chart) {
        const auto data = chart->graph(0)->data();
        for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
            t.push_back(it->key);
            v.push_back(it->value);
        }
    }
    double Mean(std::size_t from = 0) const {
        double sum = 0;
        for (std::size_t i = from; i < v.size(); ++i) {
            sum += v[i];
        }
        return sum / static_cast<double>(v.size() - from);
    }
    double Deviation(std::size_t from = 0) const {
        const double mean = Mean(from);
        double sum = 0;
        for (std::size_t i = from; i < v.size(); ++i) {
            sum += (v[i] - mean) * (v[i] - mean);
        }
        return std::sqrt(sum / static_cast<double>(v.size() - from));
    }
    // Peak-to-peak of a sine from its RMS, which the input noise barely moves.
    double SineVpp() const { return 2.0 * std::sqrt(2.0) * Deviation(); }
    // Times (µs) at which the trace falls (or rises) through `level`,
    // interpolated between samples; `band` on either side keeps noise from
    // counting twice.
    std::vector<double> Crossings(double level, double band, bool rising, std::size_t until) const {
        std::vector<double> at;
        bool armed = rising ? v[0] < level - band : v[0] > level + band;
        for (std::size_t i = 1; i < std::min(until, v.size()); ++i) {
            const bool before = rising ? v[i] < level - band : v[i] > level + band;
            const bool after = rising ? v[i] > level + band : v[i] < level - band;
            if (before) {
                armed = true;
            } else if (armed && after) {
                std::size_t j = i;
                while (j > 0 && (rising ? v[j - 1] > level : v[j - 1] < level)) {
                    --j;
                }
                const double f = (level - v[j - 1]) / (v[j] - v[j - 1]);
                at.push_back(t[j - 1] + f * (t[j] - t[j - 1]));
                armed = false;
            }
        }
        return at;
    }
};

}  // namespace

class OutputsSimTest : public QObject {
    Q_OBJECT

  private slots:
    void generatorAndDcOutputsReachCh1();
};

void OutputsSimTest::generatorAndDcOutputsReachCh1() {
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")});
    const int port = sim.UdpPort();
    QVERIFY(port > 0);
    QTemporaryDir dir;
    const QString ini = WriteNetworkIni(dir);
    WholeProgram p(ini);
    p.Get<QLineEdit>("EditScanPort")->setText(QString::number(port));
    auto* memoLua = p.Get<QPlainTextEdit>("MemoLuaOut");
    auto* rate = p.Get<QComboBox>("ComboBoxFreq");
    auto chooseRate = [&](int index) {
        rate->setCurrentIndex(index);
        emit rate->activated(index);
    };

    // The clock: the line at once, the acknowledgement's line after it.
    p.form1->SetLocalClock([] { return QDateTime(QDate(2026, 12, 25), QTime(19, 5, 51, 731)); });
    QTest::mouseClick(p.Get<QPushButton>("ButtonSetClock"), Qt::LeftButton);
    QCOMPARE(memoLua->toPlainText(), QStringLiteral("同步时钟"));
    QTRY_COMPARE_WITH_TIMEOUT(memoLua->toPlainText(), QStringLiteral("同步时钟\n写寄存器成功"),
                              5000);

    // 100 kHz, 1024 samples: about ten periods of 1 kHz in a capture. The
    // trigger level above every wave starts each capture at once.
    chooseRate(9);
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.inbox.TaskPending(), 5000);
    p.Get<QScrollBar>("ScrollBarTrigLevel")->setValue(65535);
    p.Get<QComboBox>("ComboBoxDacVpp")->setEditText(QStringLiteral("2000"));
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStart"), Qt::LeftButton);
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    auto* chart = p.Get<QCustomPlot>("Chart1");
    for (int capture = 0; capture < 2; ++capture) {
        const int next = p.plotted + (capture == 0 ? 2 : 1);
        QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= next, kPlotWaitMs);
        const Trace ch1(chart);
        QCOMPARE(ch1.v.size(), std::size_t{1024});
        const std::vector<double> rising = ch1.Crossings(ch1.Mean(), 0.3, true, ch1.v.size());
        QVERIFY2(rising.size() >= 9, qPrintable(QString::number(rising.size())));
        const double hz =
            1e6 * static_cast<double>(rising.size() - 1) / (rising.back() - rising.front());
        QVERIFY2(std::abs(hz - 1000.0) < 20.0, qPrintable(QString::number(hz)));
        QVERIFY2(std::abs(ch1.SineVpp() - 2.0) < 0.1, qPrintable(QString::number(ch1.SineVpp())));
        QVERIFY2(std::abs(ch1.Mean()) < 0.15, qPrintable(QString::number(ch1.Mean())));
    }

    // "停止输出" while a box is emptied to be retyped: CH1 goes flat all the
    // same, and the half-typed box was no error.
    auto* offset = p.Get<QComboBox>("ComboBoxDacOffset");
    offset->setEditText(QString());
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStop"), Qt::LeftButton);
    int next = p.plotted + 2;
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= next, kPlotWaitMs);
    QVERIFY2(Trace(chart).Deviation() < 0.1, qPrintable(QString::number(Trace(chart).Deviation())));
    QVERIFY(p.form1->findChildren<QMessageBox*>().isEmpty());
    offset->setEditText(QStringLiteral("0"));

    // A DC output of -3000 mV reads back near -3 V.
    p.Get<QLineEdit>("EditDacInput")->setText(QStringLiteral("-3000"));
    QTest::mouseClick(p.Get<QPushButton>("ButtonDACOut"), Qt::LeftButton);
    next = p.plotted + 2;
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= next, kPlotWaitMs);
    {
        const Trace ch1(chart);
        QVERIFY2(std::abs(ch1.Mean() + 3.0) < 0.1, qPrintable(QString::number(ch1.Mean())));
        QVERIFY(ch1.Deviation() < 0.1);
    }

    // Three periods of 1 Hz in a capture of 10.24 s at 100 Hz, then the
    // level the sine ended on. Refresh is off while the burst starts, so the
    // first capture taken after it begins within its first half period; one
    // still in flight shows the DC level.
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(false);
    chooseRate(0);
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.inbox.TaskPending(), 5000);
    p.Get<QComboBox>("ComboBoxSqrFreq")->setEditText(QStringLiteral("1"));
    p.Get<QComboBox>("ComboBoxSqrCount")->setCurrentIndex(3);  // "3"
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStart"), Qt::LeftButton);
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    bool seen = false;
    for (int capture = 0; capture < 10 && !seen; ++capture) {
        next = p.plotted + 1;
        QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= next, kPlotWaitMs);
        const Trace ch1(chart);
        if (ch1.Mean() < -2.5) {
            continue;
        }
        seen = true;
        QCOMPARE(ch1.Crossings(0.0, 0.5, false, 300).size(), std::size_t{3});
        QVERIFY2(std::abs(ch1.Mean(310)) < 0.1, qPrintable(QString::number(ch1.Mean(310))));
        QVERIFY2(ch1.Deviation(310) < 0.1, qPrintable(QString::number(ch1.Deviation(310))));
    }
    QVERIFY(seen);
    QVERIFY(!p.Get<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("异常")));
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(false);
    p.form1->close();
}

QTEST_MAIN(OutputsSimTest)
#include "outputs_sim_test.moc"
