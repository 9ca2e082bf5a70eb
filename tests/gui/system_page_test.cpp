// The system page's serial-port group.

#include <QLabel>
#include <QMessageBox>

#include "support/program_fixture.h"

class SystemPageTest : public QObject {
    Q_OBJECT

  private slots:
    void serialStatusLabel();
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

QTEST_MAIN(SystemPageTest)
#include "system_page_test.moc"
