// The system page's device scan and network parameters, with the window's
// link inbox standing in for the instrument: scan answers arrive as the
// link's reports, and the network write is read back from the frames the
// window sends at once.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "discovery/device_record.h"
#include "support/program_fixture.h"

namespace discovery = vantrel::discovery;

namespace {

// The order is shared with the expected texts in clickingALineShowsItsRecord, which are compared
// index by index, so a box added here needs its text at the same place there. EditVantrelIPAddr
// stays out because it keeps its address when the details are cleared.
const char* const kDetailBoxes[] = {"EditCpuID",   "EditMac",     "EditHardVer", "EditSoftVer",
                                    "EditLocalIP", "EditNetMask", "EditGateWay", "EditJkxPort",
                                    "EditSysIP",   "EditSysPort"};

// A record in which every field tells the instruments apart.
discovery::DeviceRecord Record(std::uint8_t n) {
    discovery::DeviceRecord r;
    // The bytes count up from 0xA0 + n, so a swapped pair is seen: n = 4 gives A4, A5 and so on to
    // AF. The cast lets large n wrap, as n = 199 starts at 0x67.
    for (std::size_t i = 0; i < r.cpuId.size(); ++i) {
        r.cpuId[i] = static_cast<std::uint8_t>(0xA0 + i + n);
    }
    r.hardwareVersion = static_cast<std::uint16_t>(0x0100 + n);
    r.softwareVersion = static_cast<std::uint16_t>(0x0A00 + n);
    // n is the last byte here and in the four addresses below. The MAC shows it in hex and the
    // addresses in decimal: 199 reads C7 in one and 199 in the other.
    r.mac = {0x02, 0x56, 0x54, 0x00, 0x00, n};
    r.ip = {127, 0, 0, n};
    r.netmask = {255, 255, 255, n};
    r.gateway = {127, 0, 1, n};
    r.port = static_cast<std::uint16_t>(30000 + n);
    r.systemIp = {10, 0, 0, n};
    r.systemPort = static_cast<std::uint16_t>(40000 + n);
    return r;
}

QString Text(WindowFixture& p, const char* box) {
    return p.Get<QLineEdit>(box)->text();
}

// An empty memo gives a list of one empty string, not an empty list, so tests that compare whole
// lists put a line in the log first.
QStringList MemoLines(WindowFixture& p) {
    return p.Get<QPlainTextEdit>("Memo1")->toPlainText().split(QLatin1Char('\n'));
}

// The index is the answer's place within its scan: callers count up from 0 and begin at 0 again
// after a new scan has been started.
void Answer(WindowFixture& p, const discovery::DeviceRecord& r, int index) {
    p.reports.Report(vantrel::report::DeviceFound{r, index});
}

// A mouse click on line `row` of ListBox1, on the page that shows it.
void ClickLine(WindowFixture& p, int row) {
    // The page has to be the current one, or the list is not shown and the click has no visible
    // line to land on.
    p.Get<QTabWidget>("PageControl1")->setCurrentWidget(p.Get<QWidget>("TabSheet4"));
    auto* list = p.Get<QListWidget>("ListBox1");
    QListWidgetItem* item = list->item(row);
    // On failure this returns from the helper alone; the calling test is marked as failed but runs
    // on.
    QVERIFY(item != nullptr);
    // A line further down, such as 199, lies outside the viewport until it is scrolled to, and its
    // rectangle would then give a point the click cannot use.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// The message box the network write showed, closed after reading; empty
// when none is up.
QString TakeMessage(WindowFixture& p) {
    // The box is looked up as a child of the form by its object name. That works because the
    // write's click returns while the box is still up.
    auto* box = p.form->findChild<QMessageBox*>(QStringLiteral("NetworkParamMessage"));
    if (box == nullptr) {
        return {};
    }
    const QString text = box->text();
    box->close();
    // Deleted at once, so that a later call cannot find the same box again. The text was copied
    // out before this.
    delete box;
    return text;
}

}  // namespace

class ScanPageTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test pairs the two slots by name and runs the test once for each row of the _data slot,
    // so they have to be renamed together.
    void scanStartIsRefused_data();
    void scanStartIsRefused();
    void scanStartClearsAndQueuesTheScan();
    void answersAreListedInArrivalOrder();
    void clickingALineShowsItsRecord();
    void fullTableDropsTheAnswer();
    void clearKeepsLogCaptionAndAddress();
    void networkParams_data();
    void networkParams();
};

void ScanPageTest::scanStartIsRefused_data() {
    QTest::addColumn<bool>("autoRefresh");
    QTest::addColumn<int>("commInterface");
    QTest::addColumn<QString>("line");
    // Interface 0 is one that scanStartClearsAndQueuesTheScan scans with, so auto refresh alone
    // causes the refusal in this row.
    QTest::newRow("auto refresh") << true << 0 << QStringLiteral("请关闭自动刷新波形再开始扫描");
    QTest::newRow("USB") << false << 2 << QStringLiteral("通信接口选择以太网或WiFi再开始扫描");
    // Auto refresh is checked first.
    QTest::newRow("both") << true << 2 << QStringLiteral("请关闭自动刷新波形再开始扫描");
}

void ScanPageTest::scanStartIsRefused() {
    QFETCH(bool, autoRefresh);
    QFETCH(int, commInterface);
    QFETCH(QString, line);
    WindowFixture p;
    // One instrument is listed beforehand, so that a refusal which wrongly cleared the list or the
    // details would be noticed.
    Answer(p, Record(2), 0);
    p.Get<QComboBox>("ComboBoxCommPort")->setCurrentIndex(commInterface);
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(autoRefresh);
    // Whatever the set-up queued is taken out here, so the empty queue checked after the click
    // speaks for the click alone.
    p.DrainTasks();
    const QStringList before = MemoLines(p);

    QTest::mouseClick(p.Get<QPushButton>("Button2"), Qt::LeftButton);
    // Compares the whole log: the refusal adds exactly one line and leaves the earlier ones.
    QCOMPARE(MemoLines(p), before + QStringList{line});
    QVERIFY(!p.Task());
    QVERIFY(p.Frames().empty());
    // Nothing else moved: the list and the details are as they were.
    QCOMPARE(p.Get<QListWidget>("ListBox1")->count(), 1);
    QCOMPARE(Text(p, "EditMac"), QStringLiteral("02-56-54-00-00-02"));
}

void ScanPageTest::scanStartClearsAndQueuesTheScan() {
    WindowFixture p;
    Answer(p, Record(2), 0);
    Answer(p, Record(3), 1);
    p.Get<QComboBox>("ComboBoxCommPort")->setCurrentIndex(0);
    // Without this the task taken below could be one queued by the set-up instead of the scan's.
    p.DrainTasks();

    QTest::mouseClick(p.Get<QPushButton>("Button2"), Qt::LeftButton);
    const auto task = p.Task();
    QVERIFY(task);
    QCOMPARE(task->QueuedTaskCode, 4000);
    QCOMPARE(p.Get<QListWidget>("ListBox1")->count(), 0);
    for (const char* box : kDetailBoxes) {
        QVERIFY2(Text(p, box).isEmpty(), box);
    }
    QCOMPARE(MemoLines(p).last(), QStringLiteral("开始自动搜索Vantrel..."));
    // Starting a scan leaves the caption alone: it still counts the two old answers while the list
    // is already empty, and changes with the first new answer.
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("已扫描到: 2"));

    // The answers of the new scan start the table again at line 0.
    Answer(p, Record(4), 0);
    QCOMPARE(p.Get<QListWidget>("ListBox1")->count(), 1);
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("已扫描到: 1"));
    QCOMPARE(Text(p, "EditMac"), QStringLiteral("02-56-54-00-00-04"));
}

void ScanPageTest::answersAreListedInArrivalOrder() {
    WindowFixture p;
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("扫描结果"));
    QCOMPARE(Text(p, "EditScanPort"), QStringLiteral("30010"));
    // The same instrument answering twice is not merged.
    Answer(p, Record(7), 0);
    Answer(p, Record(5), 1);
    Answer(p, Record(7), 2);

    auto* list = p.Get<QListWidget>("ListBox1");
    QCOMPARE(list->count(), 3);
    // The time stamp is eight characters followed by a comma and a space, ten in all, which is why
    // mid(10) below gives the rest of the line.
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d, "));
    const QString lines[] = {
        QStringLiteral("MAC = 02-56-54-00-00-07,IP = 127.0.0.7,HardVer = 0107,SoftVer = 0A07"),
        QStringLiteral("MAC = 02-56-54-00-00-05,IP = 127.0.0.5,HardVer = 0105,SoftVer = 0A05"),
        QStringLiteral("MAC = 02-56-54-00-00-07,IP = 127.0.0.7,HardVer = 0107,SoftVer = 0A07")};
    for (int i = 0; i < 3; ++i) {
        const QString text = list->item(i)->text();
        QVERIFY2(text.contains(time), qPrintable(text));
        QCOMPARE(text.mid(10), lines[i]);
    }
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("已扫描到: 3"));
    // Each answer's line and the caption go to the log too.
    const QStringList memo = MemoLines(p);
    // The log gets the same text as the list, time stamp included, followed by the caption, so the
    // last two lines belong to the third answer.
    QCOMPARE(memo.mid(memo.size() - 2), (QStringList{list->item(2)->text(), "已扫描到: 3"}));
    // After every answer the first instrument found is the selected one.
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(Text(p, "EditVantrelIPAddr"), QStringLiteral("127.0.0.7"));
}

void ScanPageTest::clickingALineShowsItsRecord() {
    WindowFixture p;
    discovery::DeviceRecord third = Record(4);
    third.port = 0xFFFF;  // the 16-bit fields are shown unsigned
    third.systemPort = 0xFFFF;
    Answer(p, Record(2), 0);
    Answer(p, Record(3), 1);
    Answer(p, third, 2);
    // The first answer stays selected as more arrive, so the boxes show record 2 until the click.
    QCOMPARE(Text(p, "EditMac"), QStringLiteral("02-56-54-00-00-02"));

    ClickLine(p, 2);
    // In the order of kDetailBoxes. For n = 4 the twelve CPU bytes A4 to AF are shown in pairs,
    // versions as four hex digits, ports in decimal.
    const QString expected[] = {QStringLiteral("A4A5 A6A7 A8A9 AAAB ACAD AEAF"),
                                QStringLiteral("02-56-54-00-00-04"),
                                QStringLiteral("0104"),
                                QStringLiteral("0A04"),
                                QStringLiteral("127.0.0.4"),
                                QStringLiteral("255.255.255.4"),
                                QStringLiteral("127.0.1.4"),
                                QStringLiteral("65535"),
                                QStringLiteral("10.0.0.4"),
                                QStringLiteral("65535")};
    for (std::size_t i = 0; i < std::size(kDetailBoxes); ++i) {
        QCOMPARE(Text(p, kDetailBoxes[i]), expected[i]);
    }
    QCOMPARE(Text(p, "EditVantrelIPAddr"), QStringLiteral("127.0.0.4"));
    // The read-only boxes stay so.
    QVERIFY(p.Get<QLineEdit>("EditMac")->isReadOnly());
    // The two boxes are locked in different ways: the MAC is read-only, the CPU number is
    // disabled.
    QVERIFY(!p.Get<QLineEdit>("EditCpuID")->isEnabled());
}

void ScanPageTest::fullTableDropsTheAnswer() {
    WindowFixture p;
    // The bound is inclusive on purpose, giving one answer more than the table holds. With 200
    // places, indices 0 to 199 are listed and the answer with index 200 is dropped.
    for (int i = 0; i <= discovery::kMaxDevices; ++i) {
        Answer(p, Record(static_cast<std::uint8_t>(i)), i);
    }
    auto* list = p.Get<QListWidget>("ListBox1");
    // A plain number instead of the constant, so that a change of the limit is noticed here.
    QCOMPARE(list->count(), 200);
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("已扫描到: 200"));
    // The last line and the last record are both the 200th answer's.
    QVERIFY(list->item(199)->text().contains(QStringLiteral("MAC = 02-56-54-00-00-C7")));
    ClickLine(p, 199);
    QCOMPARE(Text(p, "EditMac"), QStringLiteral("02-56-54-00-00-C7"));
    // 30000 + 199: the record kept for the last line is that of index 199, not the dropped one,
    // whose port would be 30200.
    QCOMPARE(Text(p, "EditJkxPort"), QStringLiteral("30199"));
}

void ScanPageTest::clearKeepsLogCaptionAndAddress() {
    WindowFixture p;
    Answer(p, Record(2), 0);
    Answer(p, Record(3), 1);
    // Taken after the answers, so that the comparison below shows the clear button writes nothing
    // to the log.
    const QStringList memo = MemoLines(p);

    QTest::mouseClick(p.Get<QPushButton>("Button3"), Qt::LeftButton);
    auto* list = p.Get<QListWidget>("ListBox1");
    QCOMPARE(list->count(), 0);
    for (const char* box : kDetailBoxes) {
        QVERIFY2(Text(p, box).isEmpty(), box);
    }
    QCOMPARE(MemoLines(p), memo);
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("已扫描到: 2"));
    // The link keeps its target, the first instrument, though that one is no longer listed.
    QCOMPARE(Text(p, "EditVantrelIPAddr"), QStringLiteral("127.0.0.2"));

    // A click on the empty list shows nothing.
    p.Get<QTabWidget>("PageControl1")->setCurrentWidget(p.Get<QWidget>("TabSheet4"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    for (const char* box : kDetailBoxes) {
        QVERIFY2(Text(p, box).isEmpty(), box);
    }
    // Nor is a write possible without a line.
    QTest::mouseClick(p.Get<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(TakeMessage(p), QStringLiteral("请选择一个终端"));
    QVERIFY(p.Frames().empty());
}

void ScanPageTest::networkParams_data() {
    QTest::addColumn<QStringList>("edits");  // "objectName=text"
    QTest::addColumn<QString>("message");    // empty: sent
    QTest::addColumn<QList<int>>("words");

    // Line 1 (instrument 3) is selected; its record fills the boxes.
    const QList<int> record3 = {0x7F00, 0x0003, 0xFFFF, 0xFF03, 0x7F00,
                                0x0103, 30003,  0x0A00, 0x0003, 40003};
    QTest::newRow("as shown") << QStringList{} << QString() << record3;
    QList<int> edited = record3;
    // 192.168 is 0xC0A8 and 1.100 is 0x0164. Words 6 and 9 are the instrument's port and the
    // system port; the latter may be 0, while the former is refused below 100.
    edited[0] = 0xC0A8;
    edited[1] = 0x0164;
    edited[6] = 100;
    edited[9] = 0;
    QTest::newRow("port 100, system port 0")
        << QStringList{"EditLocalIP=192.168.1.100", "EditJkxPort=100", "EditSysPort=0"} << QString()
        << edited;
    // Starts again from the record, so the edits of the row before do not carry over.
    edited = record3;
    edited[6] = 65535;
    QTest::newRow("port 65535") << QStringList{"EditJkxPort=65535"} << QString() << edited;

    // A refused row has no words: the test returns before it compares them when a message is
    // expected.
    const auto refused = [](const char* name, QStringList edits, const char* message) {
        QTest::newRow(name) << edits << QString::fromUtf8(message) << QList<int>{};
    };
    // 99 and 65536 lie just outside the accepted range, whose ends 100 and 65535 are sent in the
    // rows above.
    refused("port 99", {"EditJkxPort=99"}, "本机端口号格式错误");
    refused("port 65536", {"EditJkxPort=65536"}, "本机端口号格式错误");
    // Text that is no number gets a message of its own, unlike a number out of range.
    refused("port letters", {"EditJkxPort=30x10"}, "'30x10' is not a valid integer value");
    refused("system port 65536", {"EditSysPort=65536"}, "管理系统端口号格式错误");
    refused("system port -1", {"EditSysPort=-1"}, "管理系统端口号格式错误");
    refused("mask with two dots", {"EditNetMask=255.255.255"}, "子网掩码格式错误");
    refused("part 300", {"EditLocalIP=192.168.1.300"}, "本机IP地址格式错误");
    refused("part -1", {"EditGateWay=192.168.1.-1"}, "网关地址格式错误");
    refused("five parts", {"EditSysIP=10.0.0.1.7"}, "管理系统IP地址格式错误");
    refused("letters", {"EditSysIP=10.0.a.1"}, "管理系统IP地址格式错误");
    // The boxes are checked in order: the first failure is the one shown.
    refused("order", {"EditLocalIP=1.2.3", "EditJkxPort=99", "EditNetMask=x"},
            "本机IP地址格式错误");
}

void ScanPageTest::networkParams() {
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    QFETCH(QList<int>, words);
    WindowFixture p;
    // USB is chosen: the write goes out as a broadcast all the same.
    p.Get<QComboBox>("ComboBoxCommPort")->setCurrentIndex(2);
    Answer(p, Record(2), 0);
    Answer(p, Record(3), 1);
    ClickLine(p, 1);
    for (const QString& edit : edits) {
        const QStringList nameText = edit.split(QLatin1Char('='));
        p.Get<QLineEdit>(qPrintable(nameText[0]))->setText(nameText[1]);
    }
    p.DrainTasks();

    QTest::mouseClick(p.Get<QPushButton>("Button1"), Qt::LeftButton);
    // A row that is sent expects an empty message, which TakeMessage gives when no box is up.
    QCOMPARE(TakeMessage(p), message);
    const auto frames = p.Frames();
    if (!message.isEmpty()) {
        QVERIFY(frames.empty());
        // A refused write leaves the caption as it was, whereas a sent one replaces it with
        // dashes.
        QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("已扫描到: 2"));
        return;
    }
    QCOMPARE(frames.size(), std::size_t{1});
    const vantrel::AtOnceFrame& f = frames[0];
    QVERIFY(f.broadcast);
    // The selected instrument's MAC, then the Modbus frame.
    const std::uint8_t mac[] = {0x02, 0x56, 0x54, 0x00, 0x00, 0x03};
    QVERIFY(std::equal(std::begin(mac), std::end(mac), f.bytes.begin()));
    vantrel::AtOnceFrame modbus;
    // The frame's length counts the six MAC bytes in front, which are no part of the Modbus frame.
    // It has to be set before the copy, which uses it as its count.
    modbus.length = static_cast<std::uint16_t>(f.length - 6);
    std::copy_n(f.bytes.begin() + 6, modbus.length, modbus.bytes.begin());
    const std::vector<std::uint16_t> sent = WriteWords(modbus, vantrel::reg::kNetworkParams);
    QCOMPARE(QList<int>(sent.begin(), sent.end()), words);
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("---"));
}

QTEST_MAIN(ScanPageTest)
#include "scan_page_test.moc"
