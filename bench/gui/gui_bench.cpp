// Measures the program's oscilloscope display:
//  - the time from the wave-block replies of one 2 x 16384-sample capture to
//    the replotted chart (decode, hand-over, conversion, chart data, replot),
//    offscreen;
//  - how many complete captures per second the program shows at depth 16K
//    from the virtual instrument over loopback UDP with automatic refresh on;
//  - the CPU the whole program uses with automatic refresh off.
//
//   gui_bench [--seconds S]
//
// Prints, last, one figure per line as `name: value`.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include "Unitcalib.h"
#include "Unitmain.h"
#include "Unitthread.h"
#include "bench/sim_process.h"
#include "link/modbus_frame.h"
#include "registers/register_map.h"
#include "scope/wave_buffers.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace reg = vantrel::reg;

constexpr int kBlocksPerChannel = 16384 / reg::kWaveBlockSamples;
constexpr int kDepthIndex16K = 4;
constexpr std::size_t kBlockFrame = 3 + 4 * reg::kWaveBlockSamples + 2;
constexpr quint16 kSimPort = 31980;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void RunEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The 03H replies of one capture, as the instrument sends them: 64 blocks
// per channel, byte count 0, 256 big-endian floats each.
std::vector<std::vector<std::uint8_t>> CaptureFrames(double phase) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < kBlocksPerChannel; ++k) {
            std::vector<std::uint8_t> f(kBlockFrame);
            f[0] = reg::kSlaveAddress;
            f[1] = reg::kFnReadHolding;
            f[2] = 0;
            for (int i = 0; i < reg::kWaveBlockSamples; ++i) {
                const int n = k * reg::kWaveBlockSamples + i;
                const double v = ch == 0 ? 3 * std::sin(n / 300.0 + phase)
                                         : (((n / 500) % 2) != 0 ? 2.5 : -2.5) + 0.1 * std::cos(n);
                vantrel::frame::WriteFloatBE(static_cast<float>(v),
                                             f.data() + 3 + 4 * static_cast<std::size_t>(i));
            }
            vantrel::frame::AppendCrc(f.data(), kBlockFrame - 2);
            frames.push_back(std::move(f));
        }
    }
    return frames;
}

struct PlotFigures {
    double decodeMs;
    double plotMs;
    double totalMs;
};

PlotFigures MeasureDecodeAndPlot(int rounds) {
    QTemporaryDir dir;
    TLinkShared link;
    TForm1 form(link, dir.filePath(QStringLiteral("app.ini")));
    form.findChild<QComboBox*>(QStringLiteral("ComboBoxSampleSize"))
        ->setCurrentIndex(kDepthIndex16K);
    form.show();
    RunEventsFor(200);
    auto* chart = form.findChild<QCustomPlot*>(QStringLiteral("Chart1"));
    int replots = 0;
    QObject::connect(chart, &QCustomPlot::afterReplot, [&replots] { ++replots; });

    const std::vector<std::vector<std::uint8_t>> sets[] = {CaptureFrames(0), CaptureFrames(1)};
    vantrel::scope::WaveBuffers waves;
    std::vector<double> decode, plot, total;
    for (int r = 0; r < rounds; ++r) {
        const auto& frames = sets[r % 2];
        const auto t0 = Clock::now();
        for (int i = 0; i < 2 * kBlocksPerChannel; ++i) {
            const int k = i % kBlocksPerChannel;
            const auto base = i < kBlocksPerChannel ? reg::kWaveCh1 : reg::kWaveCh2;
            vantrel::scope::StoreWaveBlock(frames[static_cast<std::size_t>(i)].data(), kBlockFrame,
                                           static_cast<std::uint16_t>(base + k),
                                           reg::kWaveBlockRegisters, waves);
        }
        link.capture.Publish(waves.WaveBufferCH1, waves.WaveBufferCH2, 16384);
        const auto t1 = Clock::now();
        const int before = replots;
        form.TimerTCPTimer();
        // The chart redraws once, when the event loop next runs.
        while (replots == before) {
            QApplication::processEvents();
        }
        const auto t2 = Clock::now();
        decode.push_back(Ms(t1 - t0));
        plot.push_back(Ms(t2 - t1));
        total.push_back(Ms(t2 - t0));
    }
    return {Median(decode), Median(plot), Median(total)};
}

struct LiveFigures {
    double capturesPerSecond;
    double idleCpuPercent;
};

// `views`: the spectrum tab open and persistence on, beside the measurements
// every capture gets.
LiveFigures MeasureLive(int seconds, bool views) {
    const vantrel::bench::SimProcess sim(QStringLiteral(VANTREL_SIM_PATH), kSimPort);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/CommInterface"), 0);
        s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
    }
    TLinkShared link;
    TForm1 form1(link, ini);
    TFormCalib formCalib(link, form1);
    form1.SetCalibForm(&formCalib);
    TFormTcp formTcp(link, form1, formCalib);
    form1.findChild<QLineEdit*>(QStringLiteral("EditScanPort"))->setText(QString::number(kSimPort));
    form1.findChild<QComboBox*>(QStringLiteral("ComboBoxSampleSize"))
        ->setCurrentIndex(kDepthIndex16K);
    form1.show();
    if (views) {
        auto* tabs = form1.findChild<QTabWidget*>(QStringLiteral("ChartViews"));
        tabs->setCurrentWidget(form1.findChild<QWidget*>(QStringLiteral("TabSpectrum")));
        form1.findChild<QCheckBox*>(QStringLiteral("CheckBoxPersistence"))->setChecked(true);
    }
    auto* autoRefresh = form1.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoReadWave"));

    int plotted = 0;
    QObject::connect(&form1, &TForm1::CapturePlotted, [&plotted] { ++plotted; });
    autoRefresh->setChecked(true);
    RunEventsFor(500);
    const int first = plotted;
    QElapsedTimer t;
    t.start();
    RunEventsFor(seconds * 1000);
    const double rate = (plotted - first) * 1000.0 / static_cast<double>(t.elapsed());

    autoRefresh->setChecked(false);
    RunEventsFor(500);
    const double cpu0 = CpuSeconds();
    t.restart();
    // An idle program waits in its event loop, as the application does.
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    const double cpu = (CpuSeconds() - cpu0) * 100.0 / (static_cast<double>(t.elapsed()) / 1000.0);
    return {rate, cpu};
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    int seconds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    try {
        const PlotFigures plot = MeasureDecodeAndPlot(300);
        const LiveFigures live = MeasureLive(seconds, false);
        const LiveFigures withViews = MeasureLive(seconds, true);
        std::printf("decode_16k_ms: %.3f\n", plot.decodeMs);
        std::printf("plot_replot_16k_ms: %.3f\n", plot.plotMs);
        std::printf("decode_and_plot_16k_ms: %.3f\n", plot.totalMs);
        std::printf("captures_per_second_16k: %.1f\n", live.capturesPerSecond);
        std::printf("idle_cpu_percent: %.2f\n", live.idleCpuPercent);
        std::printf("captures_per_second_16k_spectrum_persistence: %.1f\n",
                    withViews.capturesPerSecond);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gui_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
