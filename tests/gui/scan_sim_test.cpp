// The device scan and the network write of the whole program against
// virtual instruments on 127.0.0.2 and up, found by a broadcast to the
// loopback net's broadcast address taken from app.ini.

#include <set>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

// The simulators of one test share a port, so that the one broadcast
// reaches them all. Every simulator on 127.0.0.x listens for broadcasts to
// its own port, so a port the system hands out to a parallel test's
// simulator would bring that one's answer into this list: these ports are
// below the range the system picks from, and no other test uses them.
constexpr quint16 kScanPort = 23111;
constexpr quint16 kNetworkWritePort = 23112;

// A slow machine may answer after the scan's window: the scan is repeated,
// a bounded number of times, until every simulator is listed.
constexpr int kScanAttempts = 10;
constexpr int kAnswerWaitMs = 2000;

QString WriteIni(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    QSettings s(path, QSettings::IniFormat);
    s.setValue(QStringLiteral("Main/CommInterface"), 0);
    s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
    s.setValue(QStringLiteral("Main/BroadcastAddr"), QStringLiteral("127.255.255.255"));
    return path;
}

QStringList SimArgs(int host, int port) {
    return {QStringLiteral("--udp"), QStringLiteral("127.0.0.%1:%2").arg(host).arg(port)};
}

// Scans until `count` lines are listed and `done` holds for them.
bool ScanUntil(
    WholeProgram& p, int count, const std::function<bool()>& done = [] { return true; }) {
    auto* list = p.Get<QListWidget>("ListBox1");
    for (int attempt = 0; attempt < kScanAttempts; ++attempt) {
        QTest::mouseClick(p.Get<QPushButton>("Button2"), Qt::LeftButton);
        if (QTest::qWaitFor([&] { return list->count() == count; }, kAnswerWaitMs) && done()) {
            return true;
        }
    }
    return false;
}

// The IP addresses listed.
std::set<QString> ListedIps(QListWidget* list) {
    std::set<QString> ips;
    for (int i = 0; i < list->count(); ++i) {
        const QString line = list->item(i)->text();
        ips.insert(line.section(QStringLiteral("IP = "), 1).section(QLatin1Char(','), 0, 0));
    }
    return ips;
}

int LineWith(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().contains(text)) {
            return i;
        }
    }
    return -1;
}

}  // namespace

class ScanSimTest : public QObject {
    Q_OBJECT

  private slots:
    void oneScanFindsThreeSimulators();
    void networkWriteChangesTheAddressOfTheNextScan();
};

void ScanSimTest::oneScanFindsThreeSimulators() {
    const quint16 port = kScanPort;
    Simulator a(SimArgs(2, port));
    Simulator b(SimArgs(3, port));
    Simulator c(SimArgs(4, port));
    QVERIFY(a.Ready("udp") && b.Ready("udp") && c.Ready("udp"));
    QTemporaryDir dir;
    WholeProgram p(WriteIni(dir));
    p.Get<QLineEdit>("EditScanPort")->setText(QString::number(port));

    // A busy machine's answer that missed one scan's window can come in the
    // next one's, next to that scan's own answer from the same unit: scan
    // again until each unit is listed once.
    auto* list = p.Get<QListWidget>("ListBox1");
    const std::set<QString> all = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    QVERIFY(ScanUntil(p, 3, [&] { return ListedIps(list) == all; }));
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("已扫描到: 3"));
    QCOMPARE(ListedIps(list), all);
    // The first answer is the selected instrument, and the link's target.
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list->item(0)->text().contains(QStringLiteral("IP = ") +
                                           p.Get<QLineEdit>("EditVantrelIPAddr")->text() + ","));
    QVERIFY(!p.Get<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("异常")));
}

void ScanSimTest::networkWriteChangesTheAddressOfTheNextScan() {
    const quint16 port = kNetworkWritePort;
    Simulator a(SimArgs(2, port));
    Simulator b(SimArgs(3, port));
    QVERIFY(a.Ready("udp") && b.Ready("udp"));
    QTemporaryDir dir;
    WholeProgram p(WriteIni(dir));
    p.Get<QLineEdit>("EditScanPort")->setText(QString::number(port));
    auto* list = p.Get<QListWidget>("ListBox1");
    QVERIFY(ScanUntil(p, 2, [&] {
        return ListedIps(list) == std::set<QString>{"127.0.0.2", "127.0.0.3"};
    }));

    // Select the instrument on 127.0.0.3 and give it a new address.
    p.Get<QTabWidget>("PageControl1")->setCurrentWidget(p.Get<QWidget>("TabSheet4"));
    const int row = LineWith(list, QStringLiteral("IP = 127.0.0.3,"));
    QVERIFY(row >= 0);
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
    QCOMPARE(p.Get<QLineEdit>("EditMac")->text(), QStringLiteral("02-56-54-00-00-03"));
    p.Get<QLineEdit>("EditLocalIP")->setText(QStringLiteral("127.0.0.9"));
    QTest::mouseClick(p.Get<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("---"));

    // Only that unit reports the new address; the other keeps its own.
    QVERIFY(ScanUntil(p, 2, [&] {
        return LineWith(list, QStringLiteral("MAC = 02-56-54-00-00-03,IP = 127.0.0.9,")) >= 0 &&
               LineWith(list, QStringLiteral("MAC = 02-56-54-00-00-02,IP = 127.0.0.2,")) >= 0;
    }));
    QCOMPARE(p.Get<QLabel>("LabelResult")->text(), QStringLiteral("已扫描到: 2"));
}

QTEST_MAIN(ScanSimTest)
#include "scan_sim_test.moc"
