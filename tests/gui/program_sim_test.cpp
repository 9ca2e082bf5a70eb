// The whole program (main, calibration and thread windows) against the
// virtual instrument: over loopback UDP and over a pseudo-terminal, with
// automatic refresh on, as a user runs it.

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include "shape.h"
#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

// Ports of these tests only.
constexpr int kUdpPort = 31101;
constexpr int kSerialSimUdpPort = 31102;

}  // namespace

class ProgramSimTest : public QObject {
    Q_OBJECT

  private slots:
    void liveCapturesAndReadingsOverUdp();
    void serialPortButtonsAndCapturesOverUsb();
    void serialOpenFailureIsShown();
};

void ProgramSimTest::liveCapturesAndReadingsOverUdp() {
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(kUdpPort)});
    QVERIFY(sim.Ready("udp"));
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/CommInterface"), 0);
        s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
    }
    {
        WholeProgram p(ini);
        p.Get<QLineEdit>("EditScanPort")->setText(QString::number(kUdpPort));
        QCOMPARE(p.Get<QLabel>("LabelCH1_Volt")->text(), QStringLiteral("100"));
        p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= 3, 10000);

        QCustomPlot* chart = p.Get<QCustomPlot>("Chart1");
        QCOMPARE(chart->graph(0)->dataCount(), 1024);
        QCOMPARE(chart->graph(1)->dataCount(), 1024);
        QCOMPARE(chart->graph(0)->data()->at(10)->key, 10.0);  // "1M": 1 µs a sample
        // The live blocks follow every capture.
        QTRY_VERIFY_WITH_TIMEOUT(p.Get<QLabel>("LabelCH1_Adc")->text() != QStringLiteral("100"),
                                 5000);
        QVERIFY(p.Get<QLabel>("LabelTVCC_Volt")->text().endsWith(QLatin1Char('V')));
        const QColor x0 = p.form1->findChild<TShape*>(QStringLiteral("ShapeX0"))->BrushColor();
        QVERIFY(x0 == QColor(255, 0, 0) || x0 == QColor(128, 128, 128));
        bool anyAdc = false;
        for (const float v : p.form1->LiveAdcValues()) {
            anyAdc = anyAdc || v != 0.0F;
        }
        QVERIFY(anyAdc);

        // A deeper capture: the fetch and the plot both follow the depth list.
        const int before = p.plotted;
        p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(4);
        QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= before + 3, 10000);
        QCOMPARE(chart->graph(0)->dataCount(), 16384);

        // Nothing went wrong on the link.
        QVERIFY(!p.Get<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("异常")));
        p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(false);
        p.form1->close();
    }
    QSettings s(ini, QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("Main/CommInterface")).toInt(), 0);
    QCOMPARE(s.value(QStringLiteral("Main/IPAddr")).toString(), QStringLiteral("127.0.0.1"));
}

void ProgramSimTest::serialPortButtonsAndCapturesOverUsb() {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("ttyVantrel"));
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(kSerialSimUdpPort),
                   QStringLiteral("--serial-link"), tty});
    QVERIFY(sim.Ready("serial"));
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/CommInterface"), 2);
        s.setValue(QStringLiteral("Main/SerialPortPath"), tty);
    }
    WholeProgram p(ini);
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(), QStringLiteral("------"));
    // The sequencer does not run while the port is closed.
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    QTest::qWait(300);
    QCOMPARE(p.plotted, 0);

    QTest::mouseClick(p.Get<QPushButton>("Button101"), Qt::LeftButton);
    const QString open = QStringLiteral("当前串口已打开:") + tty +
                         QStringLiteral(" 波特率: 2000000   奇偶校验: 无校验");
    QTRY_COMPARE_WITH_TIMEOUT(p.Get<QLabel>("LabelPort")->text(), open, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p.Get<QLabel>("LabelCH1_Volt")->text() != QStringLiteral("100"), 5000);

    QTest::mouseClick(p.Get<QPushButton>("Button102"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        p.Get<QLabel>("LabelPort")->text().startsWith(QStringLiteral("当前串口已关闭:") + tty),
        5000);
    p.form1->close();
    // A typed path is kept as such; the port number stays as it was.
    QSettings s(ini, QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("Main/SerialPortPath")).toString(), tty);
    QCOMPARE(s.value(QStringLiteral("Main/SerialPortNo")).toInt(), 1);
}

void ProgramSimTest::serialOpenFailureIsShown() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    const QString missing = dir.filePath(QStringLiteral("no-such-tty"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/SerialPortPath"), missing);
    }
    WholeProgram p(ini);
    QTest::mouseClick(p.Get<QPushButton>("Button101"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        p.form1->findChild<QMessageBox*>(QStringLiteral("SerialErrorBox")) != nullptr, 5000);
    auto* box = p.form1->findChild<QMessageBox*>(QStringLiteral("SerialErrorBox"));
    QVERIFY(!box->text().isEmpty());
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(),
             QStringLiteral("当前串口已关闭:") + missing +
                 QStringLiteral(" 波特率: 2000000   奇偶校验: 无校验"));
    box->close();
}

QTEST_MAIN(ProgramSimTest)
#include "program_sim_test.moc"
