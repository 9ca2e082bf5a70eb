// Recording from the page "示波器": the button asks for a folder and starts,
// each capture the display timer takes is written with the panel's settings
// before it is handed back, readings and a lost port go to the meter log,
// and the line beside the button says what is being recorded.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "capture_file/capture_file.h"
#include "support/folder_files.h"
#include "support/program_fixture.h"

// The single slot plays one recording session in order: each step relies on the ones before it, so
// the capture and the reports have to come after the folder is accepted, and the log is read after
// the stop.
class RecordPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void recordsCapturesAndReadingsIntoTheChosenFolder();
};

void RecordPanelTest::recordsCapturesAndReadingsIntoTheChosenFolder() {
    WindowFixture p;
    auto* button = p.Get<QPushButton>("ButtonRecord");
    auto* status = p.Get<QLabel>("LabelRecord");
    QCOMPARE(button->text(), QStringLiteral("开始记录"));
    // Chosen before recording starts, so that the capture file's header can be checked for 2000000
    // samples a second.
    p.Get<QComboBox>("ComboBoxFreq")->setCurrentIndex(13);  // "2M"

    const QString folder = p.dir.filePath(QStringLiteral("rec"));
    button->click();
    // The click returns with the dialog still open, which is why the test can find it by object
    // name and answer it.
    auto* dialog = p.Get<QFileDialog>("RecordFolderDialog");
    QVERIFY(dialog->isVisible());
    QVERIFY(QDir().mkpath(folder));
    dialog->setDirectory(folder);
    // QFileDialog declares done() protected, while QDialog's is public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    QCOMPARE(button->text(), QStringLiteral("停止记录"));
    QVERIFY2(status->text().startsWith(QStringLiteral("记录中: 0 个波形文件, 1 个表计日志")),
             qPrintable(status->text()));

    std::vector<float> ch1(1024), ch2(1024);
    // Two different ramps, so that swapped channels show up. Steps of 0.25 are exact in a float
    // (the last sample is 255.75), which lets the values read back be compared for equality.
    for (std::size_t i = 0; i < ch1.size(); ++i) {
        ch1[i] = static_cast<float>(i) * 0.25F;
        ch2[i] = -static_cast<float>(i);
    }
    p.link.capture.Publish(ch1, ch2, 1024);
    p.form->TimerTCPTimer();
    QVERIFY(!p.link.capture.WaveReady());  // plotted and handed back
    p.form->TimerTCPTimer();               // nothing waits: nothing more recorded
    vantrel::readings::GpioMeterBlock reading;
    reading.meters[0] = 1.5F;
    // One reading before the port is lost and one after it: the log must hold both as rows, with a
    // gap line for the loss.
    p.reports.Report(vantrel::report::GpioMeterBlock{reading});
    vantrel::SerialStatus lost;
    lost.lost = true;
    p.reports.Report(vantrel::report::SerialStateChanged{lost});
    p.reports.Report(vantrel::report::GpioMeterBlock{reading});

    const QStringList captures = FilesUnder(folder, QStringLiteral("capture-*.csv"));
    QCOMPARE(captures.size(), 1);
    // Read while the recording still runs: a capture's file has to be complete without waiting for
    // the stop.
    const auto read = vantrel::capture_file::ReadCaptureFile(captures[0]);
    QVERIFY2(read.capture, qPrintable(read.error));
    QCOMPARE(read.capture->ch1, ch1);
    QCOMPARE(read.capture->ch2, ch2);
    QCOMPARE(read.capture->header.sampleRateHz, 2000000);
    QCOMPARE(read.capture->header.ch1Range, std::optional<int>(0));

    button->click();
    QCOMPARE(button->text(), QStringLiteral("开始记录"));
    QVERIFY2(status->text().startsWith(QStringLiteral("记录已结束: 1 个波形文件, 1 个表计日志")),
             qPrintable(status->text()));
    const QStringList logs = FilesUnder(folder, QStringLiteral("meters-*.csv"));
    QCOMPARE(logs.size(), 1);
    QFile log(logs[0]);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Counts readings alone. The piece after the last newline is empty, and comment lines and the
    // column titles are not readings either.
    const auto rows = std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) {
        return !l.isEmpty() && !l.startsWith('#') && !l.startsWith("time_utc");
    });
    QCOMPARE(rows, 2);
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) {
        return l.startsWith("# gap from ") && l.endsWith(": the port was lost");
    }));
}

QTEST_MAIN(RecordPanelTest)
#include "record_panel_test.moc"
