// Measures the communication loop and sequencer against a plain blocking
// request-reply loop that sends the same requests to the same simulator, and
// the CPU the communication thread uses while idle.
//
// Given two CPUs or more, the loops (the plain one, the communication thread,
// the command line) run on the first CPU the benchmark may use and the
// simulator on the second. Left to the scheduler, where the simulator lands against the
// thread it answers changes from one run to the next and moves the same
// build's ratio by several hundredths; pinned, both loops meet the
// simulator alike, and the ratio is their own work.
//
//   link_bench [--seconds S] [--port P]   (S per measurement, default 0.5; P the
//   simulator's loopback port, default 29010: below the ephemeral range,
//   32768-60999 here, so that no socket bound to port 0 can hold it first)
//
// Prints, last, one figure per line as `name: value`.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include "bench/sim_process.h"
#include "frame/modbus_frame.h"
#include "link/link_thread.h"
#include "registers/register_map.h"
#include "reports/fan_out_events.h"
#include "sequencer/sequencer.h"

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct CpuPair {
    int loops, simulator;
};

// The first two CPUs this process may run on, if it may run on two.
std::optional<CpuPair> TwoCpus() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return std::nullopt;
    }
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpus.push_back(cpu);
        }
    }
    return cpus.size() == 2 ? std::optional<CpuPair>({cpus[0], cpus[1]}) : std::nullopt;
}

// Pins the calling thread; the threads and processes it starts afterwards
// inherit the CPU.
void RunOn(int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        throw std::runtime_error("cannot pin to CPU " + std::to_string(cpu));
    }
}

// A blocking UDP request-reply loop: the fastest a client can fetch captures
// one request at a time.
class PlainLoop {
  public:
    explicit PlainLoop(quint16 port) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval timeout{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
            throw std::runtime_error("connect failed");
        }
    }
    ~PlainLoop() { close(fd_); }

    void Request(const std::uint8_t* frame, std::size_t length) {
        if (send(fd_, frame, length, 0) != static_cast<ssize_t>(length) ||
            recv(fd_, reply_, sizeof reply_, 0) <= 0) {
            throw std::runtime_error("plain loop: no reply");
        }
    }

    void WriteRegister(std::uint16_t reg, std::uint16_t value) {
        std::uint8_t f[8];
        Request(f, frame::BuildWriteRegister(f, reg, value));
    }

    void Read(std::uint16_t reg, std::uint16_t count) {
        std::uint8_t f[8];
        Request(f, frame::BuildReadRegisters(f, reg, count));
    }

    // One waveform cycle as the sequencer runs it.
    void Cycle(int depth) {
        WriteRegister(reg::kCaptureTrigger, 1);
        for (const std::uint16_t base : {reg::kWaveCh1, reg::kWaveCh2}) {
            for (int k = 0; k < depth / reg::kWaveBlockSamples; ++k) {
                Read(static_cast<std::uint16_t>(base + k), reg::kWaveBlockRegisters);
            }
        }
        Read(reg::kGpioMeterBlock, reg::kGpioMeterCount);
        Read(reg::kAdcBlock, reg::kAdcCount);
    }

    double CyclesPerSecond(int depthIndex, double seconds) {
        WriteRegister(reg::kSampleDepth, static_cast<std::uint16_t>(depthIndex));
        const int depth = SampleDepth(depthIndex);
        long cycles = 0;
        const auto start = Clock::now();
        while (Seconds(Clock::now() - start) < seconds) {
            Cycle(depth);
            ++cycles;
        }
        return static_cast<double>(cycles) / Seconds(Clock::now() - start);
    }

  private:
    int fd_;
    std::uint8_t reply_[2048];
};

// Counts captures and gives each one straight back, so the cycle never waits
// for a display.
class CaptureCounter final : public LinkEvents {
  public:
    struct Mark {
        long captures = 0;
        Clock::time_point at;  // when the last of them was ready
    };

    explicit CaptureCounter(CaptureHandOver& capture) : capture_(capture) {}
    void Report(const LinkReport& report) override {
        TakeReport(
            report,
            [this](const report::CaptureReady&) {
                {
                    const std::lock_guard lock(mutex_);
                    latest_ = {latest_.captures + 1, Clock::now()};
                }
                capture_.ClearWaveReady();
            },
            [this](const report::TaskFinished& r) {
                tasks.fetch_add(1, std::memory_order_relaxed);
                lastAnswered.store(r.answered);
            });
    }
    Mark Latest() const {
        const std::lock_guard lock(mutex_);
        return latest_;
    }
    std::atomic<int> tasks{0};
    std::atomic<bool> lastAnswered{false};

  private:
    CaptureHandOver& capture_;
    mutable std::mutex mutex_;
    Mark latest_;
};

LinkSettings UdpSettings(quint16 port) {
    LinkSettings s;
    s.commInterface = 0;
    s.ipAddress = QStringLiteral("127.0.0.1");
    s.portText = QString::number(port);
    return s;
}

double LoopCyclesPerSecond(quint16 port, int depthIndex, double seconds) {
    LinkInbox inbox;
    CaptureHandOver capture;
    CaptureCounter counter(capture);
    LinkThread thread(inbox, capture, counter);
    LinkSettings settings = UdpSettings(port);
    settings.depthIndex = depthIndex;
    inbox.Publish(settings);
    thread.start();
    inbox.QueueWriteRegister(reg::kSampleDepth, static_cast<std::uint16_t>(depthIndex));
    while (counter.tasks.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!counter.lastAnswered.load()) {
        throw std::runtime_error("link: depth write not answered");
    }
    settings.autoRefresh = true;
    inbox.Publish(settings);
    // Let the first cycle start before counting.
    while (counter.Latest().captures < 2) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const CaptureCounter::Mark first = counter.Latest();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const CaptureCounter::Mark last = counter.Latest();
    thread.Stop();
    if (last.captures == first.captures) {
        throw std::runtime_error("link: no capture in the measurement");
    }
    // The whole cycles from one capture's end to another's, as the plain loop
    // is timed: a count over a fixed window would be off by up to a cycle.
    return static_cast<double>(last.captures - first.captures) / Seconds(last.at - first.at);
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU of the communication thread with nothing to do; the main thread sleeps.
double IdleCpuPercent(quint16 port, double seconds) {
    LinkInbox inbox;
    CaptureHandOver capture;
    FanOutEvents events;  // with nobody to report to
    LinkThread thread(inbox, capture, events);
    inbox.Publish(UdpSettings(port));
    thread.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double before = ProcessCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double used = ProcessCpuSeconds() - before;
    const double elapsed = Seconds(Clock::now() - start);
    thread.Stop();
    return 100.0 * used / elapsed;
}

// The command line's own capture rate at 16K, as it reports it.
double CliCapturesPerSecond(quint16 port, int count) {
    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI_PATH),
              {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(port),
               QStringLiteral("capture"), QStringLiteral("--depth"), QStringLiteral("16384"),
               QStringLiteral("--count"), QString::number(count)});
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0) {
        throw std::runtime_error("vantrel-cli capture failed");
    }
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const auto match = QRegularExpression(QStringLiteral("captures_per_s: ([0-9.]+)")).match(out);
    if (!match.hasMatch()) {
        throw std::runtime_error("vantrel-cli printed no captures_per_s");
    }
    return match.captured(1).toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double seconds = 0.5;
    quint16 port = 29010;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--port") == 0) {
            port = static_cast<quint16>(std::atoi(argv[i + 1]));
        }
    }
    try {
        const std::optional<CpuPair> cpus = TwoCpus();
        if (cpus) {
            RunOn(cpus->simulator);  // the simulator started next inherits it
        }
        const bench::SimProcess sim(QStringLiteral(VANTREL_SIM_PATH), port);
        if (cpus) {
            RunOn(cpus->loops);
            std::printf("the loops on CPU %d, the simulator on CPU %d\n", cpus->loops,
                        cpus->simulator);
        } else {
            std::printf("one CPU: the loops and the simulator share it\n");
        }
        PlainLoop plain(port);
        // Rounds alternate the plain loop and the contender so that load from
        // elsewhere on the machine falls on both alike; the median round is
        // reported.
        constexpr int kRounds = 11;
        struct Figures {
            double plain, other, ratio;
        };
        auto measure = [&](int depthIndex, auto&& contender) {
            std::vector<Figures> rounds;
            for (int r = 0; r < kRounds; ++r) {
                const double p = plain.CyclesPerSecond(depthIndex, seconds);
                const double o = contender(p);
                rounds.push_back({p, o, o / p});
            }
            std::sort(rounds.begin(), rounds.end(),
                      [](const Figures& a, const Figures& b) { return a.ratio < b.ratio; });
            return rounds[kRounds / 2];
        };
        auto loop = [&](int depthIndex) {
            return
                [&, depthIndex](double) { return LoopCyclesPerSecond(port, depthIndex, seconds); };
        };
        const Figures f1k = measure(0, loop(0));
        const Figures f16k = measure(4, loop(4));
        // The command line runs as long as the plain loop did.
        const Figures cli = measure(4, [&](double plainRate) {
            return CliCapturesPerSecond(port, static_cast<int>(plainRate * seconds));
        });
        const double idle = IdleCpuPercent(port, 5.0);

        std::printf("plain_cycles_per_s_1k: %.1f\n", f1k.plain);
        std::printf("loop_cycles_per_s_1k: %.1f\n", f1k.other);
        std::printf("ratio_1k: %.3f\n", f1k.ratio);
        std::printf("plain_cycles_per_s_16k: %.1f\n", f16k.plain);
        std::printf("loop_cycles_per_s_16k: %.1f\n", f16k.other);
        std::printf("ratio_16k: %.3f\n", f16k.ratio);
        std::printf("cli_plain_cycles_per_s_16k: %.1f\n", cli.plain);
        std::printf("cli_captures_per_s_16k: %.1f\n", cli.other);
        std::printf("cli_ratio_16k: %.3f\n", cli.ratio);
        std::printf("idle_cpu_percent: %.3f\n", idle);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "link_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
