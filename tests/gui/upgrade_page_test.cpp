// The group box "固件升级" of the whole program against vantrel-sim over a
// pseudo-terminal: the file opened with "1.打开文件" (a refused one keeps the
// image loaded before it), the upgrade with its progress, and the checks of
// "3.开始下载" that start nothing.

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

// A simulator on a free loopback port and the pseudo-terminal `tty`.
QStringList SimArgs(const QString& tty, const QStringList& extra = {}) {
    return QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--serial-link"), tty} +
           extra;
}

// Writes `size` bytes to `path`; returns their SHA-256 in hex.
QString WriteFile(const QString& path, qint64 size, char seed) {
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + i * 13);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// "1.打开文件" with `path` chosen in the open dialog.
void OpenWithDialog(WholeProgram& p, const QString& path) {
    QTimer::singleShot(0, p.form1.get(), [&p, path] {
        auto* dialog = p.form1->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        QVERIFY(dialog != nullptr);
        // Typed as a user would: the dialog's list still has the file chosen
        // last selected.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog checks the choice
    });
    p.Get<QPushButton>("Button105")->click();
}

}  // namespace

class UpgradePageTest : public QObject {
    Q_OBJECT

  private slots:
    void anImageIsWrittenWithItsProgressAndARefusedFileChangesNothing();
    void startChecksTheInterfaceAndThePort();
    void batchModeUpgradesUnitAfterUnitWithoutAReset();
};

void UpgradePageTest::anImageIsWrittenWithItsProgressAndARefusedFileChangesNothing() {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("tty"));
    Simulator sim(SimArgs(tty));
    QVERIFY(!sim.Line(QStringLiteral("ready serial")).isEmpty());
    const QString ini = WriteSerialIni(dir, tty);
    const QString small = dir.filePath(QStringLiteral("small.bin"));
    const QString large = dir.filePath(QStringLiteral("large.bin"));
    const QString smallSha = WriteFile(small, 1024, 1);
    WriteFile(large, 2097153, 2);

    WholeProgram p(ini);
    OpenWithDialog(p, small);
    OpenWithDialog(p, large);
    auto* box = p.form1->findChild<QMessageBox*>(QStringLiteral("UpgradeFileBox"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), QStringLiteral("文件过大"));
    box->close();

    QTest::mouseClick(p.Get<QPushButton>("Button101"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        p.Get<QLabel>("LabelPort")->text().startsWith(QStringLiteral("当前串口已打开:")), 5000);
    QList<int> percents;
    connect(p.Get<QProgressBar>("ProgressBarUpgrade"), &QProgressBar::valueChanged,
            [&percents](int v) { percents << v; });
    QTest::mouseClick(p.Get<QPushButton>("Button103"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.Get<QLabel>("LabelUpgrade")->text(),
                              QStringLiteral("5.升级成功，已复位"), 10000);
    // The image loaded before the refused file is the one written.
    QCOMPARE(sim.Line(QStringLiteral("firmware 1024 bytes sha256 ")), smallSha);
    QVERIFY2(percents.contains(50) && percents.endsWith(100),
             qPrintable(QStringLiteral("%1").arg(percents.size())));
    QCOMPARE(p.Get<QLabel>("LabelUPDTime")->text(), QStringLiteral("耗时：0秒"));
    const QString log = p.Get<QPlainTextEdit>("Memo1")->toPlainText();
    for (const char* line :
         {"程序文件名:small.bin", "1.传送文件信息", " -- 文件信息传送OK", "2.开始擦除Flash",
          " --擦除扇区成功, 0", "3.开始传输程序文件...", "4.程序传输完成", "5.升级成功，已复位"}) {
        QVERIFY2(log.split(QLatin1Char('\n')).contains(QString::fromUtf8(line)), line);
    }
    QVERIFY(!log.contains(QStringLiteral("异常")));
    p.form1->close();
}

void UpgradePageTest::startChecksTheInterfaceAndThePort() {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("tty"));
    Simulator sim(SimArgs(tty));
    QVERIFY(!sim.Line(QStringLiteral("ready serial")).isEmpty());
    const QString ini = WriteSerialIni(dir, tty);
    const QString fw = dir.filePath(QStringLiteral("fw.bin"));
    WriteFile(fw, 1024, 3);
    WholeProgram p(ini);
    OpenWithDialog(p, fw);
    auto* memo = p.Get<QPlainTextEdit>("Memo1");
    auto* label = p.Get<QLabel>("LabelUpgrade");
    QCOMPARE(memo->toPlainText(), QStringLiteral("已打开固件文件：fw.bin，1024字节"));
    memo->clear();

    // USB with the port closed: only the label.
    QTest::mouseClick(p.Get<QPushButton>("Button103"), Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("请打开串口"));
    QVERIFY(memo->toPlainText().isEmpty());

    // The port open but "0-以太网" selected: only the line in Memo1, nothing
    // starts (the upgrade would log its first step within milliseconds).
    QTest::mouseClick(p.Get<QPushButton>("Button101"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        p.Get<QLabel>("LabelPort")->text().startsWith(QStringLiteral("当前串口已打开:")), 5000);
    label->clear();
    p.Get<QComboBox>("ComboBoxCommPort")->setCurrentIndex(0);
    const QString usbOnly = QStringLiteral("升级固件，需要选择USB通信接口");
    QTest::mouseClick(p.Get<QPushButton>("Button103"), Qt::LeftButton);
    QTest::mouseClick(p.Get<QPushButton>("Button104"), Qt::LeftButton);
    QTest::qWait(500);
    QCOMPARE(memo->toPlainText(), usbOnly + QLatin1Char('\n') + usbOnly);
    QCOMPARE(label->text(), QString());

    QTest::mouseClick(p.Get<QPushButton>("ButtonStopUpgrade"), Qt::LeftButton);
    QVERIFY(memo->toPlainText().endsWith(QStringLiteral("升级已终止")));
    QTest::mouseClick(p.Get<QPushButton>("Button107"), Qt::LeftButton);
    QVERIFY(memo->toPlainText().isEmpty());
    p.form1->close();
}

void UpgradePageTest::batchModeUpgradesUnitAfterUnitWithoutAReset() {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("tty"));
    Simulator sim(SimArgs(tty, {QStringLiteral("--replug-ms"), QStringLiteral("300")}));
    QVERIFY(!sim.Line(QStringLiteral("ready serial")).isEmpty());
    const QString ini = WriteSerialIni(dir, tty);
    const QString fw = dir.filePath(QStringLiteral("fw.bin"));
    const QString sha = WriteFile(fw, 1024, 4);
    WholeProgram p(ini);
    OpenWithDialog(p, fw);
    p.Get<QCheckBox>("CheckBoxAutoUpgrade")->setChecked(true);
    QTest::mouseClick(p.Get<QPushButton>("Button101"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        p.Get<QLabel>("LabelPort")->text().startsWith(QStringLiteral("当前串口已打开:")), 5000);
    QTest::mouseClick(p.Get<QPushButton>("Button103"), Qt::LeftButton);

    auto* memo = p.Get<QPlainTextEdit>("Memo1");
    const auto count = [memo](const char* line) {
        return memo->toPlainText().split(QLatin1Char('\n')).count(QString::fromUtf8(line));
    };
    // Waited for with the event loop running: the link hands its reports to it.
    QTRY_COMPARE_WITH_TIMEOUT(count("6.等待USB线移除"), 2, 10000);
    QTest::mouseClick(p.Get<QPushButton>("ButtonStopUpgrade"), Qt::LeftButton);
    // The second unit, plugged in after the first was pulled, got the same image.
    QCOMPARE(sim.Line(QStringLiteral("firmware 1024 bytes sha256 ")), sha);
    QVERIFY(!sim.Line(QStringLiteral("plugged cpu ")).isEmpty());
    QCOMPARE(sim.Line(QStringLiteral("firmware 1024 bytes sha256 ")), sha);
    QCOMPARE(count("4.程序传输完成"), 2);
    QCOMPARE(count("7.等待USB线插上"), 1);
    QCOMPARE(count("5.升级成功，已复位"), 0);
    p.form1->close();
}

QTEST_MAIN(UpgradePageTest)
#include "upgrade_page_test.moc"
