// The system page's serial-port group.

#include <QLabel>
#include <QMessageBox>

#include "support/program_fixture.h"

class SystemPageTest : public QObject {
    Q_OBJECT

  private slots:
    void serialStatusLabel();
    void connectionLines();
};

void SystemPageTest::serialStatusLabel() {
    WindowFixture p([](QSettings& ini) { ini.setValue(QStringLiteral("Main/SerialPortNo"), 3); });
    vantrel::SerialStatus open;
    open.open = true;
    open.portName = QStringLiteral("/dev/ttyACM2");
    open.baudRate = 2000000;
    open.parity = 0;
    p.reports.SerialStateChanged(open);
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(),
             QStringLiteral("当前串口已打开:/dev/ttyACM2 波特率: 2000000   奇偶校验: 无校验"));

    vantrel::SerialStatus failed;
    failed.error = QStringLiteral("No such file or directory");
    p.reports.SerialStateChanged(failed);
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(),
             QStringLiteral("当前串口已关闭:/dev/ttyACM2 波特率: 2000000   奇偶校验: 无校验"));
    auto* box = p.form->findChild<QMessageBox*>(QStringLiteral("SerialErrorBox"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), failed.error);
    box->close();

    // The port number goes back to the file unchanged.
    p.form->close();
    QCOMPARE(QSettings(p.IniPath(), QSettings::IniFormat)
                 .value(QStringLiteral("Main/SerialPortNo"))
                 .toInt(),
             3);
}

// A port the link lost, and an instrument that does not answer, on LabelPort
// and the status bar until they are over; the time-out limit of app.ini is
// the one the link runs with.
void SystemPageTest::connectionLines() {
    WindowFixture p([](QSettings& ini) { ini.setValue(QStringLiteral("Main/NoAnswerLimit"), 9); });
    QCOMPARE(p.link.inbox.Settings().noAnswerLimit, 9);
    auto* port = p.Get<QLabel>("LabelPort");
    auto* line = p.Get<QLabel>("LabelConnection");
    QCOMPARE(line->text(), QStringLiteral("联机状态："));

    vantrel::SerialStatus lost;
    lost.portName = QStringLiteral("/dev/ttyACM2");
    lost.lost = true;
    p.reports.SerialStateChanged(lost);
    QCOMPARE(port->text(), QStringLiteral("串口已断开"));
    QCOMPARE(line->text(), QStringLiteral("联机状态：串口已断开"));
    vantrel::SerialStatus back;
    back.open = true;
    back.portName = QStringLiteral("/dev/ttyACM2");
    back.baudRate = 2000000;
    p.reports.SerialStateChanged(back);
    QCOMPARE(port->text(),
             QStringLiteral("当前串口已打开:/dev/ttyACM2 波特率: 2000000   奇偶校验: 无校验"));
    QCOMPARE(line->text(), QStringLiteral("联机状态："));

    p.reports.NotAnswering(9, 12345);
    QCOMPARE(line->text(), QStringLiteral("联机状态：仪器无应答（连续9次超时，距上次应答12秒）"));
    p.reports.NotAnswering(10, -1);
    QCOMPARE(line->text(), QStringLiteral("联机状态：仪器无应答（连续10次超时）"));
    p.reports.AnsweringAgain();
    QCOMPARE(line->text(), QStringLiteral("联机状态："));
}

QTEST_MAIN(SystemPageTest)
#include "system_page_test.moc"
