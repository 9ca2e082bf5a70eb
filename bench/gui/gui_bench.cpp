// Measures the program's oscilloscope display:
//  - the time from the wave-block replies of one 2 x 16384-sample capture to
//    the replotted chart (decode, hand-over, conversion, chart data, replot),
//    offscreen;
//  - how many complete captures per second the program shows at depth 16K
//    from the virtual instrument over loopback UDP with automatic refresh on;
//  - the CPU the whole program uses with automatic refresh off;
//  - on a desktop (an X display, Xvfb when there is none, at the window's
//    start size): the captures per second that reach the screen at depth
//    16K, and the CPU of the whole program with automatic refresh on at 1K
//    and 1M, with the captures shown meanwhile.
//
//   gui_bench [--seconds S]
//
// The desktop figures come from a second run of this program on the X
// display (`--desktop`), started under xvfb-run when DISPLAY is not set.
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
#include <QTimer>

#include <qcustomplot.h>

#include "Unitcalib.h"
#include "Unitmain.h"
#include "Unitthread.h"
#include "bench/sim_process.h"
#include "frame/modbus_frame.h"
#include "registers/register_map.h"
#include "scope/wave_buffers.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace reg = vantrel::reg;

constexpr int kBlocksPerChannel = 16384 / reg::kWaveBlockSamples;
constexpr int kDepthIndex16K = 4;
constexpr std::size_t kBlockFrame = 3 + 4 * reg::kWaveBlockSamples + 2;
constexpr quint16 kSimPort = 31980;
constexpr quint16 kDesktopSimPort = 31981;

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
    LinkShared link;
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

// An app.ini in `dir` for the network interface to 127.0.0.1; its path.
QString NetworkIni(const QTemporaryDir& dir) {
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    QSettings s(ini, QSettings::IniFormat);
    s.setValue(QStringLiteral("Main/CommInterface"), 0);
    s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
    return ini;
}

// The three windows as the program builds them, shown, talking to a
// virtual instrument on `port` at the depth of `depthIndex`.
struct ProgramAgainstSim {
    ProgramAgainstSim(quint16 port, int depthIndex)
        : sim(QStringLiteral(VANTREL_SIM_PATH), port),
          form1(link, NetworkIni(dir)),
          formCalib(link, form1),
          formTcp(link, form1, formCalib) {
        form1.SetCalibForm(&formCalib);
        form1.findChild<QLineEdit*>(QStringLiteral("EditScanPort"))->setText(QString::number(port));
        form1.findChild<QComboBox*>(QStringLiteral("ComboBoxSampleSize"))
            ->setCurrentIndex(depthIndex);
        form1.show();
    }

    const vantrel::bench::SimProcess sim;
    QTemporaryDir dir;
    LinkShared link;
    TForm1 form1;
    TFormCalib formCalib;
    TFormTcp formTcp;
};

// `views`: the spectrum tab open and persistence on, beside the measurements
// every capture gets.
LiveFigures MeasureLive(int seconds, bool views) {
    ProgramAgainstSim program(kSimPort, kDepthIndex16K);
    TForm1& form1 = program.form1;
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

// Counts the captures that reach the screen: a paint of the chart after a
// capture was plotted into it.
class ShownCounter final : public QObject {
  public:
    ShownCounter(TForm1& form, QWidget& chart) {
        QObject::connect(&form, &TForm1::CapturePlotted, this, [this] { plotted_ = true; });
        chart.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && plotted_) {
            plotted_ = false;
            ++shown;
        }
        return false;
    }
    int shown = 0;

  private:
    bool plotted_ = false;
};

// An event loop that waits as the application's does, for `ms`. Not the
// application's own: quitting that closes the windows.
void ExecFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct DesktopFigures {
    double shownPerSecond;
    double cpuPercent;
};

// The whole program as it starts, against the virtual instrument, with
// automatic refresh on at the depth of `depthIndex` and the default 1M.
DesktopFigures MeasureDesktop(int depthIndex, int seconds) {
    ProgramAgainstSim program(kDesktopSimPort, depthIndex);
    TForm1& form1 = program.form1;
    ShownCounter counter(form1, *form1.findChild<QCustomPlot*>(QStringLiteral("Chart1")));
    form1.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoReadWave"))->setChecked(true);
    ExecFor(1000);
    if (counter.shown == 0) {
        throw std::runtime_error("no capture reached the screen");
    }
    counter.shown = 0;
    const double cpu0 = CpuSeconds();
    QElapsedTimer t;
    t.start();
    ExecFor(seconds * 1000);
    const double elapsed = static_cast<double>(t.elapsed()) / 1000.0;
    return {counter.shown / elapsed, (CpuSeconds() - cpu0) * 100.0 / elapsed};
}

// The desktop figures from a run of this program on an X display; under
// xvfb-run at the first screen size the window is tried on when there is
// no display.
QString DesktopRun(const char* self, int seconds) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    const QStringList args{QStringLiteral("--desktop"), QStringLiteral("--seconds"),
                           QString::number(seconds)};
    if (env.contains(QStringLiteral("DISPLAY"))) {
        child.start(QString::fromLocal8Bit(self), args);
    } else {
        child.start(
            QStringLiteral("xvfb-run"),
            QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                        QStringLiteral("-screen 0 1366x768x24"), QString::fromLocal8Bit(self)} +
                args);
    }
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        throw std::runtime_error("the desktop run failed: " +
                                 child.readAllStandardError().toStdString());
    }
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

}  // namespace

int main(int argc, char* argv[]) {
    bool desktop = false;
    int seconds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--desktop") == 0) {
            desktop = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (!desktop && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    try {
        if (desktop) {
            const DesktopFigures shown16k = MeasureDesktop(kDepthIndex16K, seconds);
            const DesktopFigures auto1k = MeasureDesktop(0, seconds);
            std::printf("captures_shown_per_second_16k: %.1f\n", shown16k.shownPerSecond);
            std::printf("cpu_percent_auto_refresh_1k: %.1f\n", auto1k.cpuPercent);
            std::printf("captures_shown_per_second_1k: %.1f\n", auto1k.shownPerSecond);
            return 0;
        }
        const PlotFigures plot = MeasureDecodeAndPlot(300);
        const LiveFigures live = MeasureLive(seconds, false);
        const LiveFigures withViews = MeasureLive(seconds, true);
        const QString desktopFigures = DesktopRun(argv[0], seconds);
        std::printf("decode_16k_ms: %.3f\n", plot.decodeMs);
        std::printf("plot_replot_16k_ms: %.3f\n", plot.plotMs);
        std::printf("decode_and_plot_16k_ms: %.3f\n", plot.totalMs);
        std::printf("captures_per_second_16k: %.1f\n", live.capturesPerSecond);
        std::printf("idle_cpu_percent: %.2f\n", live.idleCpuPercent);
        std::printf("captures_per_second_16k_spectrum_persistence: %.1f\n",
                    withViews.capturesPerSecond);
        std::printf("%s", qPrintable(desktopFigures));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gui_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
