// "文件→保存" and "文件→打开", from the menu and from the tool bar: a capture
// saved from the window opens again with the same samples, marked as a file
// and with automatic refresh off; the pictures are the chart; files that are
// not whole captures are refused with a message and change nothing.
#include <bit>
#include <limits>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "support/chart_checks.h"
#include "support/program_fixture.h"

namespace reg = vantrel::reg;

namespace {

// Samples whose shortest text is long, with a not-finite one among them.
std::vector<float> Samples(float scale) {
    std::vector<float> v(reg::kWaveBufferSamples);
    for (std::size_t i = 0; i < 2048; ++i) {
        v[i] = scale * std::sin(static_cast<float>(i) * 0.1F) / 3.0F;
    }
    v[7] = -0.0F;
    v[9] = std::numeric_limits<float>::infinity();
    return v;
}

// The trace's values narrowed back to the samples they were made from.
std::vector<std::uint32_t> TraceBits(const QCPGraph* g) {
    std::vector<std::uint32_t> out;
    for (const QCPGraphData& d : *g->data()) {
        out.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(d.value)));
    }
    return out;
}

std::vector<std::uint32_t> Bits(const std::vector<float>& v, std::size_t n) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(std::bit_cast<std::uint32_t>(v[i]));
    }
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `slot` of the window (a menu item or a tool button), which opens the
// dialog `dialogName`, and types `path` into it as a user would.
void Choose(WindowFixture& p, const char* slot, const char* dialogName, const QString& path) {
    bool typed = false;
    QTimer::singleShot(0, p.form.get(), [&p, &typed, dialogName, path] {
        auto* dialog = p.form->findChild<QFileDialog*>(QLatin1String(dialogName));
        QVERIFY(dialog != nullptr && dialog->isVisible());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog checks the choice
        typed = true;
    });
    QVERIFY(QMetaObject::invokeMethod(p.form.get(), slot));
    QVERIFY2(typed, dialogName);
}

// The text of the message box the menu opened, and the box closed; empty
// when none is open.
QString TakeMessage(WindowFixture& p) {
    auto* box = p.form->findChild<QMessageBox*>(QStringLiteral("FileMessageBox"));
    if (box == nullptr) {
        return {};
    }
    const QString text = box->text();
    box->setObjectName(QString());
    box->close();
    return text;
}

void PlotLive(WindowFixture& p, const std::vector<float>& ch1, const std::vector<float>& ch2,
              int depth) {
    // Handed over and reported, as the link does it.
    p.link.capture.Publish(ch1, ch2, depth);
    p.reports.Report(vantrel::report::CaptureReady{});
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 2000);
}

// A small PNG picture, as a file that is not text at all.
QByteArray Png() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct ChartState {
    std::vector<std::uint32_t> ch1;
    std::vector<std::uint32_t> ch2;
    QCPRange time;
    bool refresh = false;
    bool marked = false;
    bool operator==(const ChartState&) const = default;
};

ChartState StateOf(WindowFixture& p) {
    QCustomPlot* chart = Chart1(p);
    auto* mark = chart->findChild<QCPItemText*>(QStringLiteral("FileMark"));
    return {TraceBits(chart->graph(0)), TraceBits(chart->graph(1)), chart->xAxis->range(),
            p.Get<QCheckBox>("CheckBoxAutoReadWave")->isChecked(),
            mark != nullptr && mark->visible()};
}

}  // namespace

class FileMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void savedCaptureOpensWithTheSameSamples();
    void aFileOnTheChartHoldsItUntilRefreshIsTickedAgain();
    void picturesAreTheChartAndJsonHasTheMeasurements();
    void refusedFilesChangeNothing();
    void nothingToSaveOrNowhereToWriteIsRefused();
};

void FileMenuTest::savedCaptureOpensWithTheSameSamples() {
    WindowFixture p;
    p.Get<QComboBox>("ComboBoxFreq")->setCurrentIndex(13);  // "2M"
    p.Get<QComboBox>("ComboBoxTrigEdge")->setCurrentIndex(1);
    const std::vector<float> ch1 = Samples(7.0F);
    const std::vector<float> ch2 = Samples(-0.3F);
    PlotLive(p, ch1, ch2, 2048);

    // Typed without a suffix: the chosen type (the first, a capture file) adds it.
    Choose(p, "ToolButton2Click", "SaveDialog1", p.dir.filePath(QStringLiteral("saved")));
    const QString csv = p.dir.filePath(QStringLiteral("saved.csv"));
    QCOMPARE(TakeMessage(p), QString());
    const QByteArray text = ReadAll(csv);
    QVERIFY(text.startsWith("# format: vantrel-capture 1\n"));
    QVERIFY(text.contains("\n# sample_rate_hz: 2000000\n# depth: 2048\n# mode: scope\n"));
    QVERIFY(text.contains("\n# ch1_range: 0 (+-13.8V)\n"));
    QVERIFY(text.contains("\n# trigger_edge: rising\n"));
    QVERIFY(text.contains("\n# generator: off\n"));

    // 清屏 and another rate chosen: the file brings its own samples and rate.
    p.Get<QPushButton>("Button7")->click();
    p.Get<QComboBox>("ComboBoxFreq")->setCurrentIndex(0);
    Choose(p, "N2Click", "OpenDialog1", csv);
    QCOMPARE(TakeMessage(p), QString());
    QCustomPlot* chart = Chart1(p);
    QCOMPARE(TraceBits(chart->graph(0)), Bits(ch1, 2048));
    QCOMPARE(TraceBits(chart->graph(1)), Bits(ch2, 2048));
    QCOMPARE(chart->graph(0)->data()->at(1)->key, 0.5);  // µs at 2M
    ExpectRange(chart->xAxis->range(), 0, 1023.5);
    QCOMPARE(p.Get<QLabel>("LabelMax1")->text(), QStringLiteral("inf"));
    auto* mark = chart->findChild<QCPItemText*>(QStringLiteral("FileMark"));
    QVERIFY(mark->visible());
    QVERIFY(mark->text().contains(QStringLiteral("saved.csv")));

    // Saved again from the file's view, by the menu: the same file.
    const QString again = p.dir.filePath(QStringLiteral("again.csv"));
    Choose(p, "N3Click", "SaveDialog1", again);
    QCOMPARE(ReadAll(again), text);

    // The dialogs start next time where the last file went.
    p.form->close();
    QSettings kept(p.IniPath(), QSettings::IniFormat);
    QCOMPARE(kept.value(QStringLiteral("Main/SaveFolder")).toString(),
             QDir(p.dir.path()).absolutePath());
}

void FileMenuTest::aFileOnTheChartHoldsItUntilRefreshIsTickedAgain() {
    WindowFixture p;
    auto* refresh = p.Get<QCheckBox>("CheckBoxAutoReadWave");
    refresh->setChecked(true);
    const std::vector<float> first = Samples(1.0F);
    PlotLive(p, first, first, 1024);
    const QString csv = p.dir.filePath(QStringLiteral("held.csv"));
    Choose(p, "N3Click", "SaveDialog1", csv);
    Choose(p, "ToolButton1Click", "OpenDialog1", csv);
    QVERIFY(!refresh->isChecked());
    const ChartState held = StateOf(p);
    QVERIFY(held.marked);

    // A capture the link fetched before refresh went off is dropped, not shown.
    const std::vector<float> second = Samples(2.0F);
    p.link.capture.Publish(second, second, 1024);
    p.reports.Report(vantrel::report::CaptureReady{});
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 2000);
    QVERIFY(StateOf(p) == held);

    refresh->setChecked(true);
    PlotLive(p, second, second, 1024);
    QCOMPARE(TraceBits(Chart1(p)->graph(0)), Bits(second, 1024));
    QVERIFY(!StateOf(p).marked);
}

void FileMenuTest::picturesAreTheChartAndJsonHasTheMeasurements() {
    WindowFixture p;
    std::vector<float> square(reg::kWaveBufferSamples);
    for (std::size_t i = 0; i < 1024; ++i) {
        square[i] = (i / 64) % 2 == 0 ? 1.0F : -1.0F;  // 128 samples a period
    }
    PlotLive(p, square, square, 1024);
    vantrel::readings::GpioMeterBlock meters;
    meters.meters[0] = 0.1F;  // written as 0.1, not as its widening to double
    p.reports.Report(vantrel::report::GpioMeterBlock{meters});

    QCustomPlot* chart = Chart1(p);
    chart->replot();
    const QString png = p.dir.filePath(QStringLiteral("chart.png"));
    Choose(p, "N3Click", "SaveDialog1", png);
    const QImage saved(png);
    QVERIFY(!saved.isNull());
    const QImage shown = chart->toPixmap(0, 0, 1.0).toImage().convertToFormat(saved.format());
    QCOMPARE(saved.size(), chart->size());
    QVERIFY(saved == shown);

    const QString pdf = p.dir.filePath(QStringLiteral("chart.pdf"));
    Choose(p, "N3Click", "SaveDialog1", pdf);
    QVERIFY(ReadAll(pdf).startsWith("%PDF"));

    const QString svg = p.dir.filePath(QStringLiteral("chart.svg"));
    Choose(p, "N3Click", "SaveDialog1", svg);
    const QByteArray svgText = ReadAll(svg);
    QVERIFY(svgText.startsWith("<?xml"));
    QVERIFY(svgText.contains(QStringLiteral("viewBox=\"0 0 %1 %2\"")
                                 .arg(chart->width())
                                 .arg(chart->height())
                                 .toLatin1()));
    QVERIFY(svgText.contains("<polyline"));  // the traces

    const QString json = p.dir.filePath(QStringLiteral("m.json"));
    Choose(p, "N3Click", "SaveDialog1", json);
    const QJsonObject all = QJsonDocument::fromJson(ReadAll(json)).object();
    const QJsonObject ch1 = all[QStringLiteral("measurements")][QStringLiteral("ch1")].toObject();
    QCOMPARE(ch1[QStringLiteral("peak_to_peak_v")].toDouble(), 2.0);
    QCOMPARE(ch1[QStringLiteral("frequency_hz")].toDouble(), 1e6 / 128);  // at "1M"
    QCOMPARE(all[QStringLiteral("capture")][QStringLiteral("source")].toString(),
             QStringLiteral("live"));
    const QJsonObject firstMeter = all[QStringLiteral("meters")][0].toObject();
    QCOMPARE(firstMeter[QStringLiteral("value")].toDouble(), 0.1);
    QCOMPARE(firstMeter[QStringLiteral("text")].toString(), QStringLiteral("0.100V"));
}

void FileMenuTest::refusedFilesChangeNothing() {
    WindowFixture p;
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    const std::vector<float> live = Samples(3.0F);
    PlotLive(p, live, live, 1024);
    const QString good = p.dir.filePath(QStringLiteral("good.csv"));
    Choose(p, "N3Click", "SaveDialog1", good);
    const QByteArray text = ReadAll(good);
    const ChartState before = StateOf(p);
    QVERIFY(before.refresh);

    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"foreign.csv", "time,a,b\n0,1,2\n", "not a capture file"},
        {"newer.csv", QByteArray(text).replace("capture 1", "capture 2"), "another version"},
        {"cut.csv", text.left(text.lastIndexOf('\n', text.size() - 200) + 1),
         "rows where the depth is 1024"},
        {"picture.csv", Png(), "not a capture file"},
    };
    for (const auto& c : cases) {
        const QString path = p.dir.filePath(QLatin1String(c.name));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        Choose(p, "N2Click", "OpenDialog1", path);
        const QString message = TakeMessage(p);
        QVERIFY2(message.contains(QLatin1String(c.says)), qPrintable(message));
        QVERIFY2(message.contains(path), c.name);
        QVERIFY2(StateOf(p) == before, c.name);
    }
}

void FileMenuTest::nothingToSaveOrNowhereToWriteIsRefused() {
    WindowFixture p;
    // The start-up pictures are no capture.
    const QString csv = p.dir.filePath(QStringLiteral("demo.csv"));
    Choose(p, "N3Click", "SaveDialog1", csv);
    QVERIFY(TakeMessage(p).contains(QStringLiteral("没有采集的波形")));
    QVERIFY(!QFile::exists(csv));

    const std::vector<float> live = Samples(1.0F);
    PlotLive(p, live, live, 1024);
    const QString other = p.dir.filePath(QStringLiteral("notes.txt"));
    Choose(p, "N3Click", "SaveDialog1", other);
    QVERIFY(TakeMessage(p).contains(QStringLiteral(".csv、.png、.pdf、.svg 或 .json")));
    QVERIFY(!QFile::exists(other));

    // A folder that cannot be made (a file stands in its place, even for root).
    const QString blocker = p.dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString inside = blocker + QStringLiteral("/capture.csv");
    Choose(p, "N3Click", "SaveDialog1", inside);
    QVERIFY(TakeMessage(p).contains(QStringLiteral("无法保存 ") + inside));
    QVERIFY(!QFile::exists(inside));
}

QTEST_MAIN(FileMenuTest)
#include "file_menu_test.moc"
