// Resident memory of a program that fetches captures of 16K samples through
// the link and reads each one as a display does, and of the simulator that
// serves them: after the first capture and after all of them.
//
//   memory_bench [--captures N] [--port P]   (N default 10000; P the
//   simulator's loopback port, default 34030)
//
// Prints, last, one figure per line as `name: value`.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include <QCoreApplication>

#include "bench/sim_process.h"
#include "link/link_thread.h"
#include "registers/register_map.h"
#include "reports/link_events.h"

namespace {

using namespace vantrel;
using SteadyTime = std::chrono::steady_clock;

constexpr int kDepthIndex = 4;  // 16384 samples per channel
constexpr int kDepth = 16384;

long RssKib(const std::string& statusPath) {
    std::ifstream in(statusPath);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    throw std::runtime_error("no VmRSS in " + statusPath);
}

// Wakes the reader when a capture is in the hand-over or a task ended.
class Reports final : public LinkEvents {
  public:
    void Report(const LinkReport& report) override {
        TakeReport(
            report, [this](const report::CaptureReady&) { Notify([this] { ++captures_; }); },
            [this](const report::TaskFinished& r) {
                Notify([this, &r] { taskAnswered_ = r.answered ? 1 : 0; });
            });
    }

    // Waits until `done` holds, at most `limit`.
    template <typename P>
    bool WaitFor(P&& done, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(captures_, taskAnswered_); });
    }

  private:
    template <typename F>
    void Notify(F&& change) {
        {
            const std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    long captures_ = 0;
    int taskAnswered_ = -1;  // -1 until a task ended
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long captures = 10000;
    quint16 port = 34030;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--captures") == 0) {
            captures = std::max(1L, std::atol(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--port") == 0) {
            port = static_cast<quint16>(std::atoi(argv[i + 1]));
        }
    }
    try {
        const bench::SimProcess sim(QStringLiteral(VANTREL_SIM_PATH), port);
        const std::string simStatus = "/proc/" + std::to_string(sim.Pid()) + "/status";
        Reports reports;
        Link link(reports);
        LinkSettings settings;
        settings.commInterface = 0;
        settings.ipAddress = QStringLiteral("127.0.0.1");
        settings.portText = QString::number(port);
        settings.depthIndex = kDepthIndex;
        link.Inbox().Publish(settings);
        link.Start();
        link.Inbox().QueueWriteRegister(reg::kSampleDepth, kDepthIndex);
        if (!reports.WaitFor([](long, int answered) { return answered >= 0; },
                             std::chrono::seconds(5))) {
            throw std::runtime_error("the depth write was not answered");
        }
        settings.autoRefresh = true;
        link.Inbox().Publish(settings);

        // Reads every sample, as the chart does when it plots a capture.
        double sum = 0.0;
        auto takeOne = [&](long number) {
            if (!reports.WaitFor([number](long got, int) { return got >= number; },
                                 std::chrono::seconds(10))) {
                throw std::runtime_error("no capture " + std::to_string(number));
            }
            const CaptureHandOver& c = link.Capture();
            if (c.Depth() != kDepth) {
                throw std::runtime_error("a capture of " + std::to_string(c.Depth()));
            }
            for (int i = 0; i < kDepth; ++i) {
                sum += c.Ch1()[i] + c.Ch2()[i];
            }
            link.Capture().ClearWaveReady();
        };

        takeOne(1);
        const long rssStart = RssKib("/proc/self/status");
        const long simRssStart = RssKib(simStatus);
        const auto start = SteadyTime::now();
        for (long n = 2; n <= captures; ++n) {
            takeOne(n);
        }
        const double seconds = std::chrono::duration<double>(SteadyTime::now() - start).count();
        const long rssEnd = RssKib("/proc/self/status");
        const long simRssEnd = RssKib(simStatus);
        link.Stop();

        std::printf("mean_sample: %.4f\n", sum / (2.0 * kDepth * static_cast<double>(captures)));
        std::printf("captures: %ld\n", captures);
        std::printf("captures_per_s_16k: %.1f\n", static_cast<double>(captures - 1) / seconds);
        std::printf("rss_start_kib: %ld\n", rssStart);
        std::printf("rss_end_kib: %ld\n", rssEnd);
        std::printf("sim_rss_start_kib: %ld\n", simRssStart);
        std::printf("sim_rss_end_kib: %ld\n", simRssEnd);
        std::printf("discarded: %u\n", link.Capture().Discarded());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "memory_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
