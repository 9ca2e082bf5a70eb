// The oscilloscope page's display: the start-up pictures, each capture on
// the chart, the height, offset and clear buttons, zoom and pan, and the
// cursors.

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include "pages/capture_rate_status.h"
#include "support/chart_checks.h"
#include "support/program_fixture.h"

namespace reg = vantrel::reg;

namespace {

// Makes one pixel one unit on the time axis and on both level axes, so that
// a mouse position names an exact cursor value.
void PixelExactAxes(QCustomPlot* chart) {
    // New ranges change the width of the tick labels, and with it the axis rectangle, during the
    // replot. The second pass sets the ranges from the rectangle as it then stands.
    for (int pass = 0; pass < 2; ++pass) {
        const QRect r = chart->axisRect()->rect();
        chart->xAxis->setRange(0, r.width());
        chart->yAxis->setRange(0, r.height());
        chart->yAxis2->setRange(0, r.height());
        chart->replot();
    }
}

// Turns axis units into a widget position and holds only while the ranges of PixelExactAxes are in
// force. Levels grow upwards but pixel rows downwards, hence the subtraction from the bottom.
QPoint At(QCustomPlot* chart, double x, double y) {
    const QRect r = chart->axisRect()->rect();
    return {r.left() + static_cast<int>(x), r.bottom() - static_cast<int>(y)};
}

// A capture handed over and reported, as the link does it.
void HandOver(WindowFixture& p, const std::vector<float>& ch1, const std::vector<float>& ch2,
              int depth) {
    // The samples have to be in place before the report, since the report carries none and just
    // says that a capture waits.
    p.link.capture.Publish(ch1, ch2, depth);
    p.reports.Report(vantrel::report::CaptureReady{});
}

// Counts the layout requests that reach a widget.
class LayoutRequests final : public QObject {
  public:
    explicit LayoutRequests(QObject& target) { target.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        // False passes the event on, so the widget behaves as it would without the counter.
        return false;
    }
    int count = 0;
};

}  // namespace

class ScopeDisplayTest : public QObject {
    Q_OBJECT

  private slots:
    void startUpPictures();
    void captureIsPlottedWithItsTimeAxis();
    void heightOffsetAndClearButtons();
    void chartZoomsAndPansHorizontally();
    void timeCursors();
    void levelCursorsFollowTheMode();
    void captureIsPlottedAtTheDepthItWasFetchedWith();
    void captureIsPlottedOnItsReportAndNothingRunsBetween();
    void newReadingsDoNotLayThePageOut();
    void statusBarShowsCapturesPerSecondWhileRefreshRuns();
};

void ScopeDisplayTest::startUpPictures() {
    WindowFixture p;
    QCustomPlot* chart = Chart1(p);
    QCPGraph* ch1 = chart->graph(0);
    QCPGraph* ch2 = chart->graph(1);
    QCOMPARE(ch1->name(), QStringLiteral("WaveCH1"));
    QCOMPARE(ch2->valueAxis(), chart->yAxis2);
    QCOMPARE(ch1->dataCount(), 1024);
    QCOMPARE(ch2->dataCount(), 1024);
    QCOMPARE(ch1->data()->at(64)->key, 64.0);
    // A sine of amplitude 5 with a period of 256 samples: its peak is at a quarter, 64, and its
    // trough at three quarters, 192. The computed values need a tolerance.
    QVERIFY(std::abs(ch1->data()->at(64)->value - 5) < 1e-4);
    QVERIFY(std::abs(ch1->data()->at(192)->value + 5) < 1e-4);
    // The second picture jumps from -5 to 5 between samples 49 and 50, and these levels are exact.
    QCOMPARE(ch2->data()->at(49)->value, -5.0);
    QCOMPARE(ch2->data()->at(50)->value, 5.0);
    QCOMPARE(ch2->data()->at(150)->value, 5.0);
    ExpectRange(chart->xAxis->range(), -100, 1200);
    QCOMPARE(chart->xAxis->label(), QStringLiteral("(us)"));
    // Graphs 0 and 1 are the two traces. The other four start hidden; the cursor tests below read
    // graph 2 as the T1 line and graph 5 as the Y2 line.
    QCOMPARE(chart->graphCount(), 6);
    for (int i = 2; i < 6; ++i) {
        QVERIFY(!chart->graph(i)->visible());
    }

    auto* logic = p.Get<QCustomPlot>("Chart2");
    QCOMPARE(logic->graphCount(), 14);
    for (int k = 0; k < 14; ++k) {
        QCPGraph* g = logic->graph(k);
        QCOMPARE(g->name(), QStringLiteral("D%1").arg(k));
        QCOMPARE(g->dataCount(), 4096);
        // Line k is low for one sample in every k + 2. D0 has period 2, so sample 0 is high at
        // 13.8 and sample 1 low at 13.2.
        const int period = k + 2;
        // The start, the low sample of the first two periods, the first sample of the second
        // period and the last sample of the picture.
        for (const int i : {0, 1, period / 2, period, period + period / 2, 4095}) {
            // Lanes are numbered from D13 at 0 up to D0 at 13. As the axis is reversed, D13 is
            // drawn at the top.
            const double lane = 13 - k;
            const double expected = i % period == period / 2 ? lane + 0.2 : lane + 0.8;
            QCOMPARE(g->data()->at(i)->value, expected);
        }
    }
    QVERIFY(logic->yAxis->rangeReversed());
    // The upper end is the high level of D0, 13 + 0.8, so the range ends exactly on the outermost
    // trace.
    ExpectRange(logic->yAxis->range(), 0, 13.8);
    ExpectRange(logic->xAxis->range(), -100, 1200);
}

void ScopeDisplayTest::captureIsPlottedWithItsTimeAxis() {
    WindowFixture p;
    p.Get<QComboBox>("ComboBoxFreq")->setCurrentIndex(13);  // "2M"
    // The buffers have the full size but only the first 1024 samples are filled below; the rest
    // stay 0, which the second capture relies on.
    std::vector<float> ch1(reg::kWaveBufferSamples), ch2(reg::kWaveBufferSamples);
    for (int i = 0; i < 1024; ++i) {
        // CH1 runs from -2.5 to -0.5 and stays below zero, so a maximum taken over the zeros past
        // the depth would read 0.000 instead of -0.500.
        ch1[static_cast<std::size_t>(i)] = -2.5F + 2.0F * static_cast<float>(i) / 1023.0F;
        ch2[static_cast<std::size_t>(i)] = static_cast<float>(i);
    }
    int plotted = 0;
    connect(p.form.get(), &TForm1::CapturePlotted, [&plotted] { ++plotted; });
    HandOver(p, ch1, ch2, 1024);
    // Runs the event loop until the window has plotted the capture and given the buffers back. A
    // new one must not be published before that.
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 1000);
    QCOMPARE(plotted, 1);

    const QCPGraph* s1 = Chart1(p)->graph(0);
    const QCPGraph* s2 = Chart1(p)->graph(1);
    QCOMPARE(s1->dataCount(), 1024);
    QCOMPARE(s2->dataCount(), 1024);
    // At 2 MHz a sample takes 0.5 µs, so sample 1 lies at 0.5 and sample 1023 at 511.5.
    QCOMPARE(s1->data()->at(1)->key, 0.5);
    QCOMPARE(s1->data()->at(1023)->key, 511.5);
    QCOMPARE(s1->data()->at(1023)->value, static_cast<double>(ch1[1023]));
    QCOMPARE(s2->data()->at(700)->value, 700.0);
    QCOMPARE(p.Get<QLabel>("LabelMin1")->text(), QStringLiteral("-2.500"));
    QCOMPARE(p.Get<QLabel>("LabelMax1")->text(), QStringLiteral("-0.500"));
    QCOMPARE(p.Get<QLabel>("LabelMin2")->text(), QStringLiteral("0.000"));
    QCOMPARE(p.Get<QLabel>("LabelMax2")->text(), QStringLiteral("1023.000"));

    // The next capture at "100": 10000 µs a sample, the depth chosen now.
    p.Get<QComboBox>("ComboBoxFreq")->setCurrentIndex(0);
    // Index 1 is the 2048 depth, matching the capture handed over next. At 100 samples a second,
    // sample 3 lies at 3 × 10000 µs.
    p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(1);
    HandOver(p, ch1, ch2, 2048);
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 1000);
    QCOMPARE(s1->dataCount(), 2048);
    QCOMPARE(s1->data()->at(3)->key, 30000.0);
    QCOMPARE(p.Get<QLabel>("LabelMax1")->text(), QStringLiteral("0.000"));  // samples past 1023
    QCOMPARE(plotted, 2);
}

void ScopeDisplayTest::heightOffsetAndClearButtons() {
    WindowFixture p;
    QCustomPlot* chart = Chart1(p);
    QTest::mouseClick(p.Get<QPushButton>("Button30"), Qt::LeftButton);  // 高度+
    ExpectRange(chart->yAxis->range(), -9, 9);
    QTest::mouseClick(p.Get<QPushButton>("Button6"), Qt::LeftButton);  // 原始大小
    ExpectRange(chart->yAxis->range(), -10, 10);
    QTest::mouseClick(p.Get<QPushButton>("Button31"), Qt::LeftButton);  // 高度-
    ExpectRange(chart->yAxis->range(), -11, 11);
    QTest::mouseClick(p.Get<QPushButton>("Button6"), Qt::LeftButton);
    // Steps that stayed at 1 would bring the range to zero at the tenth click. After 25 it is
    // still about 0.2 to either side, so the steps have to shrink on the way.
    for (int i = 0; i < 25; ++i) {
        QTest::mouseClick(p.Get<QPushButton>("Button30"), Qt::LeftButton);
    }
    QVERIFY(std::abs(chart->yAxis->range().upper - 0.199999928) < 1e-7);

    QTest::mouseClick(p.Get<QPushButton>("Button6"), Qt::LeftButton);
    p.Get<QScrollBar>("CH1_Offset")->setValue(25);
    // 50 is the middle of the scroll bar: 25 moves the span of 20 by (25 - 50)%, which is down by
    // 5, from ±10 to -15 and 5.
    ExpectRange(chart->yAxis->range(), -15, 5);
    p.Get<QScrollBar>("CH2_Offset")->setValue(75);
    ExpectRange(chart->yAxis2->range(), -7, 21);  // span 28 of "±13.8V", up by a quarter

    // "高度自适应" fits the CH1 axis to the trace.
    QTest::mouseClick(p.Get<QPushButton>("Button5"), Qt::LeftButton);
    // The trace is still the start-up sine, which runs from -5 to 5.
    QVERIFY(chart->yAxis->range().lower > -5.01 && chart->yAxis->range().lower < -4.99);
    QVERIFY(chart->yAxis->range().upper < 5.01 && chart->yAxis->range().upper > 4.99);

    QTest::mouseClick(p.Get<QPushButton>("Button7"), Qt::LeftButton);  // 清屏
    QCOMPARE(chart->graph(0)->dataCount(), 0);
    QCOMPARE(chart->graph(1)->dataCount(), 0);
    std::vector<float> samples(reg::kWaveBufferSamples, 1.0F);
    // Clearing empties the traces but must not stop the display: the next capture has to appear as
    // usual.
    HandOver(p, samples, samples, 1024);
    QTRY_COMPARE_WITH_TIMEOUT(chart->graph(0)->dataCount(), 1024, 1000);
}

void ScopeDisplayTest::chartZoomsAndPansHorizontally() {
    WindowFixture p;
    QCustomPlot* chart = Chart1(p);
    // Lays the chart out first, as the pixel positions and the conversions below depend on the
    // final axis rectangle.
    chart->replot();
    const QCPRange home = chart->xAxis->range();
    const QCPRange level = chart->yAxis->range();
    const QRect r = chart->axisRect()->rect();
    const QPoint a(r.left() + 100, r.center().y());
    // 40 pixels lower than the start, so the drag has a vertical part that must leave the level
    // axis alone.
    const QPoint b(r.left() + 300, r.center().y() + 40);
    // Converted before the drag, because the zoom changes what the same pixels stand for.
    const double x0 = chart->xAxis->pixelToCoord(a.x());
    const double x1 = chart->xAxis->pixelToCoord(b.x());

    // Right button, left to right: zoom into the stretch.
    QTest::mousePress(chart, Qt::RightButton, {}, a);
    QTest::mouseMove(chart, b);
    QTest::mouseRelease(chart, Qt::RightButton, {}, b);
    ExpectRange(chart->xAxis->range(), x0, x1);
    ExpectRange(chart->yAxis->range(), level.lower, level.upper);

    // Left button: pan along the time axis only.
    chart->replot();
    // Measured after the zoom. Dragging 50 pixels to the left moves the range up by 50 of these;
    // the 30 pixels upwards must have no effect.
    const double perPixel = chart->xAxis->range().size() / r.width();
    QTest::mousePress(chart, Qt::LeftButton, {}, b);
    QTest::mouseMove(chart, b - QPoint(50, 30));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, b - QPoint(50, 30));
    ExpectRange(chart->xAxis->range(), x0 + 50 * perPixel, x1 + 50 * perPixel);
    ExpectRange(chart->yAxis->range(), level.lower, level.upper);

    // Right button, right to left: back to the span before the zoom.
    QTest::mousePress(chart, Qt::RightButton, {}, b);
    // Dragging backwards restores the full range from before the zoom, so the pan made in between
    // is undone as well.
    QTest::mouseMove(chart, a);
    QTest::mouseRelease(chart, Qt::RightButton, {}, a);
    ExpectRange(chart->xAxis->range(), home.lower, home.upper);
}

void ScopeDisplayTest::timeCursors() {
    WindowFixture p;
    QCustomPlot* chart = Chart1(p);
    PixelExactAxes(chart);
    auto* t1 = p.Get<QLabel>("LabelT1");
    auto* t2 = p.Get<QLabel>("LabelT2");

    // Nothing fixed yet: both at 0.
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 40, 40));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Diff")->text(), QStringLiteral("0us"));
    // With no time between the cursors the frequency is shown as 0 rather than as the result of a
    // division by zero.
    QCOMPARE(p.Get<QLabel>("LabelT2T1Freq")->text(), QStringLiteral("0.000Hz"));

    QTest::mouseClick(t1, Qt::LeftButton);
    // The label's Tag is 1 while its cursor waits to be placed and follows the mouse. The left
    // click that fixes the cursor sets it back to 0.
    QCOMPARE(t1->property("Tag").toInt(), 1);
    QTest::mouseMove(chart, At(chart, 100, 50));
    QCOMPARE(chart->graph(2)->data()->at(0)->key, 100.0);  // the T1 line follows the mouse
    QCOMPARE(chart->graph(2)->data()->at(1)->value, 100.0);
    QCOMPARE(p.Get<QLabel>("LabelNow1")->text(), QStringLiteral("50.000"));
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 100, 50));
    QCOMPARE(t1->property("Tag").toInt(), 0);

    QTest::mouseClick(t2, Qt::LeftButton);
    // A right click refreshes the labels but fixes nothing.
    QTest::mouseClick(chart, Qt::RightButton, {}, At(chart, 200, 50));
    QCOMPARE(t2->property("Tag").toInt(), 1);
    // T1 is fixed at 100 and T2 is still at 0, so the difference is -100. Had the right click
    // fixed T2 at 200, it would read 100us.
    QCOMPARE(p.Get<QLabel>("LabelT2T1Diff")->text(), QStringLiteral("-100us"));
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 350, 50));
    // 350 - 100 = 250 µs, and one period of that length is 4000 Hz.
    QCOMPARE(p.Get<QLabel>("LabelT2T1Diff")->text(), QStringLiteral("250us"));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Freq")->text(), QStringLiteral("4000.000Hz"));

    // Both armed, one click fixes both at the same place.
    QTest::mouseClick(t1, Qt::LeftButton);
    QTest::mouseClick(t2, Qt::LeftButton);
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 120, 50));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Diff")->text(), QStringLiteral("0us"));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Freq")->text(), QStringLiteral("0.000Hz"));
}

void ScopeDisplayTest::levelCursorsFollowTheMode() {
    WindowFixture p;
    QCustomPlot* chart = Chart1(p);
    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(1);
    // Done after the mode is chosen, so that the ranges in force at the clicks are the ones set
    // here.
    PixelExactAxes(chart);
    QTest::mouseClick(p.Get<QLabel>("LabelY1"), Qt::LeftButton);
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 30, 120));
    QTest::mouseClick(p.Get<QLabel>("LabelY2"), Qt::LeftButton);
    QTest::mouseMove(chart, At(chart, 30, 20));
    QCOMPARE(chart->graph(5)->data()->at(0)->value, 20.0);
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 30, 20));
    // Y1 at 120 less Y2 at 20. Both level axes have the same scale, so the channels show the same
    // figure, but in this mode CH1 is a current and CH2 a voltage.
    QCOMPARE(p.Get<QLabel>("LabelCh1Diff")->text(), QStringLiteral("100.000mA"));
    QCOMPARE(p.Get<QLabel>("LabelCh2Diff")->text(), QStringLiteral("100.000V"));

    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(0);
    // The right click moves no cursor and just refreshes the labels, so the figure stays at 100
    // while the unit changes to that of mode 0.
    QTest::mouseClick(chart, Qt::RightButton, {}, At(chart, 30, 20));
    QCOMPARE(p.Get<QLabel>("LabelCh1Diff")->text(), QStringLiteral("100.000V"));

    // The multi-channel mode leaves the level labels as they were.
    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(2);
    PixelExactAxes(chart);
    QTest::mouseClick(p.Get<QLabel>("LabelY1"), Qt::LeftButton);
    // Y1 goes to 70, which would make the difference 50 if the labels were updated.
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 30, 70));
    QCOMPARE(p.Get<QLabel>("LabelCh1Diff")->text(), QStringLiteral("100.000V"));
}

void ScopeDisplayTest::captureIsPlottedAtTheDepthItWasFetchedWith() {
    WindowFixture p;
    auto* depth = p.Get<QComboBox>("ComboBoxSampleSize");
    const QCPGraph* s1 = Chart1(p)->graph(0);
    // A deep capture of 9s leaves its samples in the buffers beyond what
    // the later, shorter captures overwrite.
    depth->setCurrentIndex(4);
    const std::vector<float> old(reg::kWaveBufferSamples, 9.0F);
    HandOver(p, old, old, 16384);
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 1000);
    QCOMPARE(s1->dataCount(), 16384);

    // The list changes between the fetch and the plot.
    const struct {
        // The depth the list shows at plotting time and the one the capture was fetched with,
        // which disagree. In the first pair the list stands at the 16384 of the deep capture while
        // 1024 samples are new.
        int listIndex;
        int fetched;
    } cases[] = {{4, 1024}, {0, 2048}, {2, 1024}};
    const std::vector<float> fresh(reg::kWaveBufferSamples, 1.0F);
    for (const auto& c : cases) {
        depth->setCurrentIndex(c.listIndex);
        HandOver(p, fresh, fresh, c.fetched);
        QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 1000);
        QCOMPARE(s1->dataCount(), c.fetched);
        QCOMPARE(Chart1(p)->graph(1)->dataCount(), c.fetched);
        // Plotting by the list in the first case would take in the old 9s beyond sample 1023 and
        // show 9.000.
        QCOMPARE(p.Get<QLabel>("LabelMax1")->text(), QStringLiteral("1.000"));
        QCOMPARE(p.Get<QLabel>("LabelMax2")->text(), QStringLiteral("1.000"));
    }
}

void ScopeDisplayTest::captureIsPlottedOnItsReportAndNothingRunsBetween() {
    WindowFixture p;
    auto* timer = p.form->findChild<QTimer*>(QStringLiteral("TimerTCP"));
    QVERIFY(timer != nullptr);
    int plotted = 0;
    // Counting the signal shows that a capture is plotted once per report: an extra plot would put
    // the count ahead of the loop in the next round.
    connect(p.form.get(), &TForm1::CapturePlotted, [&plotted] { ++plotted; });
    const std::vector<float> samples(reg::kWaveBufferSamples, 0.25F);
    for (int capture = 1; capture <= 3; ++capture) {
        // Without a capture waiting, no timer looks for one.
        QVERIFY(!timer->isActive());
        HandOver(p, samples, samples, 1024);
        QTRY_COMPARE_WITH_TIMEOUT(plotted, capture, 1000);
        QVERIFY(!p.link.capture.WaveReady());
    }
    QVERIFY(!timer->isActive());
}

void ScopeDisplayTest::newReadingsDoNotLayThePageOut() {
    WindowFixture p;
    int plotted = 0;
    connect(p.form.get(), &TForm1::CapturePlotted, [&plotted] { ++plotted; });
    // Puts one level through the capture labels, the meter labels and, ten times as large, the ADC
    // labels, so their texts change width together.
    auto show = [&](float level) {
        const std::vector<float> samples(reg::kWaveBufferSamples, level);
        HandOver(p, samples, samples, 1024);
        QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 1000);
        vantrel::readings::GpioMeterBlock block;
        block.meters.fill(level);
        p.reports.Report(vantrel::report::GpioMeterBlock{block});
        vantrel::readings::AdcValues adc;
        adc.fill(level * 10);
        p.reports.Report(vantrel::report::AdcBlock{adc});
        // Layout requests are posted, not sent at once. Delivering them here puts them in the
        // count for the level that caused them.
        QCoreApplication::sendPostedEvents();
    };
    // The window's own start-up layouts settle first; the widest texts may
    // widen their labels, once.
    show(0.0F);
    show(-1234.567F);
    show(0.0F);
    // Installed after the three warm-up rounds, so the layouts those cause are not counted.
    LayoutRequests layouts(*p.Get<QTabWidget>("PageControl1"));
    // Texts of other widths, narrow and wide in turn.
    for (const float level : {1.0F, 888.25F, -1234.567F, 0.0F}) {
        show(level);
        for (const char* name : {"LabelMin1", "LabelMax2", "LabelCH1_Volt", "LabelLoad_Curr",
                                 "LabelNTC_Res", "LabelCH1_Adc", "LabelNTC_Adc"}) {
            auto* label = p.Get<QLabel>(name);
            // With no new layout allowed, a label must already be wide enough for its text, or the
            // text would be cut off.
            QVERIFY2(label->sizeHint().width() <= label->width(), name);
        }
    }
    // Three warm-up rounds and four counted ones: this makes sure that captures really were
    // plotted while no layout was asked for.
    QCOMPARE(plotted, 7);
    // A layout of the page would repaint all of it, at every capture.
    QCOMPARE(layouts.count, 0);
}

QTEST_MAIN(ScopeDisplayTest)
// The figure is the pace at which captures reach the chart: it follows them
// while they come, falls to 0 when they stop, and goes with automatic
// refresh.
void ScopeDisplayTest::statusBarShowsCapturesPerSecondWhileRefreshRuns() {
    WindowFixture p;
    auto* rate = p.Get<QLabel>("LabelCaptureRate");
    // The figure belongs to automatic refresh: it is hidden before that is switched on and again
    // after it is switched off.
    QVERIFY(rate->isHidden());
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    QVERIFY(!rate->isHidden());

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> plottedMs;
    connect(p.form.get(), &TForm1::CapturePlotted, [&] { plottedMs.push_back(clock.elapsed()); });
    const std::vector<float> samples(reg::kWaveBufferSamples, 0.25F);
    // As fast as the window shows them, for a second and a half.
    for (int i = 0; i < 1000 && clock.elapsed() < 1500; ++i) {
        HandOver(p, samples, samples, 1024);
        QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 1000);
    }
    // Also makes sure that the division below has a first and a last plot some time apart.
    QVERIFY(plottedMs.size() >= 10);
    // n plots span n - 1 intervals: 91 plots over 1500 ms are 90 intervals, which makes 60 a
    // second.
    const double shown = static_cast<double>(plottedMs.size() - 1) * 1000.0 /
                         static_cast<double>(plottedMs.back() - plottedMs.front());
    const auto figure = [rate] {
        const QString text = rate->text();
        if (!text.startsWith(QStringLiteral("刷新：")) ||
            !text.endsWith(QStringLiteral(" 帧/秒"))) {
            // A text of another form gives -1, which can match neither the expected pace nor the 0
            // waited for at the end.
            return -1.0;
        }
        // Cuts the three characters in front and the four behind, the space included: of a
        // nine-character text with the figure 60, the two digits remain.
        return text.mid(3, text.size() - 3 - 4).toDouble();
    };
    const double during = figure();
    // The label and the test need not measure over the same stretch of time, so 30% either way is
    // allowed: for 60 shown, between 42 and 78.
    QVERIFY2(during > 0.7 * shown && during < 1.3 * shown,
             qPrintable(QStringLiteral("%1 shown, %2 on the status bar").arg(shown).arg(during)));

    // No captures: within a second and the figure's next update, none shown.
    QTRY_COMPARE_WITH_TIMEOUT(figure(), 0.0, 1000 + 2 * CaptureRateStatus::kShowMs);
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(false);
    QVERIFY(rate->isHidden());
}

#include "scope_display_test.moc"
