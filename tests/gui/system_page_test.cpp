// The system page: the serial-port group and the instrument's address box.

#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "support/fake_host_lookup.h"
#include "support/program_fixture.h"

class SystemPageTest : public QObject {
    Q_OBJECT

  private slots:
    void serialStatusLabel();
    void connectionLines();
    void hostLookupGoesWithThePage();
};

void SystemPageTest::serialStatusLabel() {
    WindowFixture p([](QSettings& ini) { ini.setValue(QStringLiteral("Main/SerialPortNo"), 3); });
    vantrel::SerialStatus open;
    open.open = true;
    open.portName = QStringLiteral("/dev/ttyACM2");
    open.baudRate = 2000000;
    open.parity = 0;
    p.reports.Report(vantrel::report::SerialStateChanged{open});
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(),
             QStringLiteral("当前串口已打开:/dev/ttyACM2 波特率: 2000000   奇偶校验: 无校验"));

    vantrel::SerialStatus failed;
    failed.error = QStringLiteral("No such file or directory");
    p.reports.Report(vantrel::report::SerialStateChanged{failed});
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
    p.reports.Report(vantrel::report::SerialStateChanged{lost});
    QCOMPARE(port->text(), QStringLiteral("串口已断开"));
    QCOMPARE(line->text(), QStringLiteral("联机状态：串口已断开"));
    vantrel::SerialStatus back;
    back.open = true;
    back.portName = QStringLiteral("/dev/ttyACM2");
    back.baudRate = 2000000;
    p.reports.Report(vantrel::report::SerialStateChanged{back});
    QCOMPARE(port->text(),
             QStringLiteral("当前串口已打开:/dev/ttyACM2 波特率: 2000000   奇偶校验: 无校验"));
    QCOMPARE(line->text(), QStringLiteral("联机状态："));

    p.reports.Report(vantrel::report::NotAnswering{9, 12345});
    QCOMPARE(line->text(), QStringLiteral("联机状态：仪器无应答（连续9次超时，距上次应答12秒）"));
    p.reports.Report(vantrel::report::NotAnswering{10, -1});
    QCOMPARE(line->text(), QStringLiteral("联机状态：仪器无应答（连续10次超时）"));
    p.reports.Report(vantrel::report::AnsweringAgain{});
    QCOMPARE(line->text(), QStringLiteral("联机状态："));

    // The capture rate goes on the tool tip and leaves the line alone.
    p.reports.Report(vantrel::report::CaptureRate{59.96});
    QCOMPARE(line->toolTip(), QStringLiteral("采集速率：60.0 帧/秒"));
    QCOMPARE(line->text(), QStringLiteral("联机状态："));
}

// Only a text that can be a host name is looked up; a lookup still pending
// when the window goes is aborted and its receiver freed with the page.
void SystemPageTest::hostLookupGoesWithThePage() {
    FakeHostLookup resolver;
    auto p = std::make_unique<WindowFixture>();
    p->link.hostLookup = &resolver;
    auto* box = p->Get<QLineEdit>("EditVantrelIPAddr");
    for (const char* text : {"127.0.0.7, 10.0.0.1", "my host", "-x.example", "a..b", "::1"}) {
        box->setText(QString::fromUtf8(text));
        QVERIFY2(p->link.inbox.Settings().resolvedAddress.isNull(), text);
        QVERIFY2(!p->link.inbox.Settings().addressLookupPending, text);
    }
    QVERIFY(resolver.asked.empty());

    box->setText(QStringLiteral("instrument.example."));
    QCOMPARE(resolver.asked, std::vector<QString>{QStringLiteral("instrument.example.")});
    QVERIFY(p->link.inbox.Settings().addressLookupPending);
    QVERIFY(!resolver.contexts.at(0).isNull());
    p.reset();
    QCOMPARE(resolver.aborted, std::vector<int>{1});
    QVERIFY(resolver.contexts.at(0).isNull());
}

QTEST_MAIN(SystemPageTest)
#include "system_page_test.moc"
