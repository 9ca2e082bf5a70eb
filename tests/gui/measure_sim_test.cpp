// The measurement panel of the whole program against the virtual instrument,
// which loops its generator back to CH1: what the generator is set to is what
// the panel measures.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

constexpr int kPlotWaitMs = 15000;

// The unrounded current value of the statistics row `caption`, NaN when the
// row shows none.
double Current(WholeProgram& p, const QString& caption) {
    auto* table = p.Get<QTableWidget>("TableMeasureStats");
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == caption) {
            const QVariant v = table->item(r, 1)->data(Qt::UserRole);
            return v.isValid() ? v.toDouble() : NAN;
        }
    }
    return NAN;
}

}  // namespace

class MeasureSimTest : public QObject {
    Q_OBJECT
  private slots:
    void sineAndSquareFromTheGenerator();
};

void MeasureSimTest::sineAndSquareFromTheGenerator() {
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")});
    const int port = sim.UdpPort();
    QVERIFY(port > 0);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/CommInterface"), 0);
        s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
        // A list: QSettings would quote a text with commas.
        s.setValue(QStringLiteral("Main/Ch1Measurements"),
                   QStringList{QStringLiteral("frequency_hz"), QStringLiteral("peak_to_peak_v"),
                               QStringLiteral("positive_duty_percent")});
    }
    WholeProgram p(ini);
    p.Get<QLineEdit>("EditScanPort")->setText(QString::number(port));
    auto* views = p.Get<QTabWidget>("ChartViews");
    views->setCurrentWidget(p.Get<QWidget>("TabMeasure"));

    // "1M" and 16K samples: sixteen periods of 1 kHz, 1638 of 10 kHz. The
    // trigger level above every wave starts each capture at once.
    p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(4);
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.inbox.TaskPending(), 5000);
    // "±1.6V" holds the 2 Vpp with the front end's noise (a share of the
    // range) well under the tolerance of the peak-to-peak.
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH1Gain_3"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.inbox.TaskPending(), 5000);
    p.Get<QScrollBar>("ScrollBarTrigLevel")->setValue(65535);
    p.Get<QComboBox>("ComboBoxDacVpp")->setEditText(QStringLiteral("2000"));
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStart"), Qt::LeftButton);
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    // The first capture may have started before the generator did.
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= 2, kPlotWaitMs);
    const int sineSeen = p.plotted + 1;
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= sineSeen, kPlotWaitMs);
    const double hz = Current(p, QStringLiteral("CH1 频率"));
    const double vpp = Current(p, QStringLiteral("CH1 峰峰值"));
    QVERIFY2(std::abs(hz - 1000.0) <= 1.0, qPrintable(QString::number(hz)));
    QVERIFY2(std::abs(vpp - 2.0) <= 0.04, qPrintable(QString::number(vpp)));

    // A 10 kHz square of 30 % duty.
    p.Get<QComboBox>("ComboBoxWaveType")->setCurrentIndex(2);  // "2-方波"
    p.Get<QComboBox>("ComboBoxSqrFreq")->setEditText(QStringLiteral("10000"));
    p.Get<QComboBox>("ComboBoxDuty")->setEditText(QStringLiteral("30"));
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStart"), Qt::LeftButton);
    const int squareSeen = p.plotted + 2;
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= squareSeen, kPlotWaitMs);
    const double duty = Current(p, QStringLiteral("CH1 正占空比"));
    QVERIFY2(std::abs(duty - 30.0) <= 1.0, qPrintable(QString::number(duty)));
    QVERIFY2(std::abs(Current(p, QStringLiteral("CH1 频率")) - 10000.0) <= 10.0,
             qPrintable(QString::number(Current(p, QStringLiteral("CH1 频率")))));

    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStop"), Qt::LeftButton);
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(false);
    p.form1->close();
}

QTEST_MAIN(MeasureSimTest)
#include "measure_sim_test.moc"
