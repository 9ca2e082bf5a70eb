// The views beside the oscilloscope chart: the measurement panel with its
// picks and statistics, the spectrum, the XY view and persistence, fed with
// captures through the hand-over as the link would.

#include <cmath>
#include <numbers>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <qcustomplot.h>

#include "support/program_fixture.h"

namespace reg = vantrel::reg;

namespace {

constexpr int kDepth = 16384;

// At the page's "1M": `hz` with a peak of `peak` volts; CH2 a quarter period
// behind.
void PublishSine(WindowFixture& p, double hz, double peak) {
    std::vector<float> ch1(reg::kWaveBufferSamples), ch2(reg::kWaveBufferSamples);
    for (int i = 0; i < kDepth; ++i) {
        const double t = 2 * std::numbers::pi * hz * i / 1e6;
        ch1[static_cast<std::size_t>(i)] = static_cast<float>(peak * std::sin(t));
        ch2[static_cast<std::size_t>(i)] = static_cast<float>(peak * std::cos(t));
    }
    // Handed over and reported, as the link does it.
    p.link.capture.Publish(ch1, ch2, kDepth);
    p.reports.Report(vantrel::report::CaptureReady{});
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 2000);
}

void ShowTab(WindowFixture& p, const char* name) {
    auto* tabs = p.Get<QTabWidget>("ChartViews");
    tabs->setCurrentWidget(p.Get<QWidget>(name));
}

// The statistics row whose caption is `caption`: its cells, or empty.
QStringList StatsRow(WindowFixture& p, const QString& caption) {
    auto* table = p.Get<QTableWidget>("TableMeasureStats");
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == caption) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c) {
                cells << table->item(r, c)->text();
            }
            return cells;
        }
    }
    return {};
}

// The pick box of measurement `caption` in CH1's (0) or CH2's (1) column.
QTableWidgetItem* Pick(WindowFixture& p, int column, const char* caption) {
    auto* picks = p.Get<QTableWidget>("TableMeasurePicks");
    const auto found = picks->findItems(QString::fromUtf8(caption), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : picks->item(found.first()->row(), column);
}

}  // namespace

class ScopeViewsTest : public QObject {
    Q_OBJECT
  private slots:
    void measurementStatisticsFollowCapturesAndReset();
    void picksAreRememberedInTheSettingsFile();
    void spectrumOfACapture();
    void xyViewDrawsCh1AgainstCh2();
    void persistenceKeepsTheLastCaptures();
};

void ScopeViewsTest::measurementStatisticsFollowCapturesAndReset() {
    WindowFixture p([](QSettings& ini) {
        ini.setValue(QStringLiteral("Main/Ch1Measurements"), QStringLiteral("frequency_hz"));
        ini.setValue(QStringLiteral("Main/Ch2Measurements"), QStringLiteral("peak_to_peak_v"));
    });
    ShowTab(p, "TabMeasure");
    PublishSine(p, 1000, 1.0);
    PublishSine(p, 1000, 1.5);
    QStringList f = StatsRow(p, QStringLiteral("CH1 频率"));
    QCOMPARE(f.value(1), QStringLiteral("1.000 kHz"));
    QCOMPARE(f.value(6), QStringLiteral("2"));
    QStringList pp = StatsRow(p, QStringLiteral("CH2 峰峰值"));
    QCOMPARE(pp.value(1), QStringLiteral("3.000 V"));
    QCOMPARE(pp.value(3), QStringLiteral("2.000 V"));  // the smallest of the two
    QCOMPARE(pp.value(4), QStringLiteral("3.000 V"));
    QCOMPARE(StatsRow(p, QStringLiteral("CH1 峰峰值")), QStringList());  // not picked

    p.Get<QPushButton>("ButtonResetStats")->click();
    QCOMPARE(StatsRow(p, QStringLiteral("CH1 频率")).value(6), QStringLiteral("0"));
    PublishSine(p, 1000, 1.0);
    QCOMPARE(StatsRow(p, QStringLiteral("CH1 频率")).value(6), QStringLiteral("1"));
    // A changed capture setting starts the statistics again.
    p.Get<QComboBox>("ComboBoxTrigEdge")->setCurrentIndex(0);
    QCOMPARE(StatsRow(p, QStringLiteral("CH1 频率")).value(6), QStringLiteral("0"));

    // One period is not enough for a frequency: "—" and why.
    PublishSine(p, 50, 1.0);
    QVERIFY(StatsRow(p, QStringLiteral("CH1 频率")).value(1).startsWith(QStringLiteral("— ")));
    QCOMPARE(StatsRow(p, QStringLiteral("CH1 频率")).value(6), QStringLiteral("0"));
    // The readout line above the chart shows the capture's extremes.
    QCOMPARE(p.Get<QLabel>("LabelMax1")->text(), QStringLiteral("1.000"));
}

void ScopeViewsTest::picksAreRememberedInTheSettingsFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    {
        WindowFixture p;
        // The defaults before anything is picked.
        QCOMPARE(Pick(p, 0, "频率")->checkState(), Qt::Checked);
        QCOMPARE(Pick(p, 1, "上升时间")->checkState(), Qt::Unchecked);
        Pick(p, 1, "上升时间")->setCheckState(Qt::Checked);
        Pick(p, 0, "频率")->setCheckState(Qt::Unchecked);
        Pick(p, 0, "相位CH1→CH2")->setCheckState(Qt::Checked);
        p.form->close();
        QFile::copy(p.IniPath(), path);
    }
    const QSettings written(path, QSettings::IniFormat);
    QVERIFY(written.value(QStringLiteral("Main/Ch2Measurements"))
                .toStringList()
                .contains(QStringLiteral("rise_time_s")));
    WindowFixture again([&path](QSettings& ini) {
        const QSettings old(path, QSettings::IniFormat);
        for (const QString& key : old.allKeys()) {
            ini.setValue(key, old.value(key));
        }
    });
    QCOMPARE(Pick(again, 1, "上升时间")->checkState(), Qt::Checked);
    QCOMPARE(Pick(again, 0, "频率")->checkState(), Qt::Unchecked);
    QCOMPARE(Pick(again, 0, "相位CH1→CH2")->checkState(), Qt::Checked);
}

void ScopeViewsTest::spectrumOfACapture() {
    WindowFixture p;
    auto* chart = p.Get<QCustomPlot>("ChartSpectrum");
    // Not worked out while its tab is closed.
    PublishSine(p, 10000, 1.0);
    QCOMPARE(chart->graph(0)->dataCount(), 0);

    ShowTab(p, "TabSpectrum");
    p.Get<QComboBox>("ComboBoxFftWindow")->setCurrentIndex(4);  // flat top: levels on any bin
    PublishSine(p, 10000, 1.0);
    QCOMPARE(chart->graph(0)->dataCount(), kDepth / 2 + 1);
    QVERIFY2(p.Get<QLabel>("LabelSpectrumCh1")->text().contains(QStringLiteral("基波 10.00 kHz")),
             qPrintable(p.Get<QLabel>("LabelSpectrumCh1")->text()));
    const auto peak = [chart] {
        double top = -1e9;
        for (auto it = chart->graph(0)->data()->constBegin();
             it != chart->graph(0)->data()->constEnd(); ++it) {
            top = std::max(top, it->value);
        }
        return top;
    };
    QVERIFY(std::fabs(peak() - (-3.01)) < 0.1);  // 1 V peak: -3.01 dBV

    p.Get<QComboBox>("ComboBoxFftUnit")->setCurrentIndex(1);  // V
    QVERIFY(std::fabs(peak() - 0.7071) < 0.01);
    p.Get<QCheckBox>("CheckBoxFftLog")->setChecked(true);
    QCOMPARE(chart->xAxis->scaleType(), QCPAxis::stLogarithmic);
    QCOMPARE(chart->graph(0)->dataCount(), kDepth / 2);  // no 0 Hz on a log axis
    QVERIFY(chart->graph(0)->data()->constBegin()->key > 0);
}

void ScopeViewsTest::xyViewDrawsCh1AgainstCh2() {
    WindowFixture p;
    ShowTab(p, "TabXY");
    PublishSine(p, 1000, 2.0);
    auto* chart = p.Get<QCustomPlot>("ChartXY");
    auto* curve = qobject_cast<QCPCurve*>(chart->plottable(0));
    QVERIFY(curve != nullptr);
    QCOMPARE(curve->dataCount(), kDepth);
    // A sine against its cosine is a circle of radius 2, in sample order.
    for (int i : {0, 100, 5000}) {
        const auto point = curve->data()->at(i);
        QCOMPARE(point->t, static_cast<double>(i));
        QVERIFY(std::fabs(std::hypot(point->key, point->value) - 2.0) < 1e-3);
    }
}

void ScopeViewsTest::persistenceKeepsTheLastCaptures() {
    WindowFixture p;
    auto* chart = p.Get<QCustomPlot>("Chart1");
    const auto ghosts = [chart] {
        int shown = 0;
        for (int i = 0; i < chart->graphCount(); ++i) {
            QCPGraph* g = chart->graph(i);
            if (g->layer()->name() == QStringLiteral("persistence") && g->visible()) {
                ++shown;
            }
        }
        return shown;
    };
    PublishSine(p, 1000, 1.0);
    QCOMPARE(ghosts(), 0);
    p.Get<QSpinBox>("SpinPersistence")->setValue(3);
    p.Get<QCheckBox>("CheckBoxPersistence")->setChecked(true);
    for (int n = 1; n <= 5; ++n) {
        PublishSine(p, 1000, 0.2 * n);
        QCOMPARE(ghosts(), 2 * std::min(n, 3));
    }
    // The newest ghost is drawn brighter than the oldest.
    int brightest = 0;
    int faintest = 255;
    for (int i = 0; i < chart->graphCount(); ++i) {
        QCPGraph* g = chart->graph(i);
        if (g->layer()->name() == QStringLiteral("persistence")) {
            brightest = std::max(brightest, g->pen().color().alpha());
            faintest = std::min(faintest, g->pen().color().alpha());
        }
    }
    QVERIFY(brightest > faintest);
    p.Get<QPushButton>("Button7")->click();  // "清屏"
    QCOMPARE(ghosts(), 0);
}

QTEST_MAIN(ScopeViewsTest)
#include "scope_views_test.moc"
