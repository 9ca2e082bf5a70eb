// The link against a simulator that drops a fifth of its replies and
// delays the rest by a jitter, over UDP and over the pseudo-terminal with
// replies in 64-byte pieces: many waveform cycles and queued writes. The
// simulator's request log, replayed with its fault generator, tells which
// cycles went out whole with every reply delivered; exactly those captures
// must be shown, each of one capture only. Every acknowledged write is in
// the simulator's registers at the end, and memory stays flat.
//
// VANTREL_SOAK_SECONDS sets how long each transport runs (default 40).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <thread>

#include "capture.h"
#include "link/link_thread.h"
#include "registers/register_map.h"
#include "request_log.h"
#include "sim_link.h"
#include "sim_process.h"
#include "support/frames.h"

namespace vantrel::soak {
namespace {

using namespace std::chrono_literals;
using sim::test::SimProcess;
using sim::test::TempDir;
using sim::test::UdpPeer;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kSeed = 110;
constexpr double kDrop = 0.2;
constexpr int kDepth = 1024;  // the smallest: as many cycles as the time allows
// Registers the writes go to: generator words that take any value and
// are kept as written (the generator is off, and CH1 is only stamp-checked).
constexpr std::uint16_t kWriteRegs[] = {reg::kGenLowLevel,  reg::kGenHighLevel,
                                        reg::kGenFrequency, reg::kGenFrequency + 1,
                                        reg::kGenCount,     reg::kGenCount + 1};
constexpr int kWriteRegisters = static_cast<int>(std::size(kWriteRegs));

int WriteIndex(std::uint16_t reg) {
    const auto* at = std::find(std::begin(kWriteRegs), std::end(kWriteRegs), reg);
    return at == std::end(kWriteRegs) ? -1 : static_cast<int>(at - std::begin(kWriteRegs));
}

struct Write {
    std::uint16_t reg;
    std::uint16_t value;
    bool operator==(const Write&) const = default;
};

// Queues writes from both threads, numbered in the order they are queued:
// each value is the write's number, so the last one of a register is the
// highest.
class Writer {
  public:
    explicit Writer(LinkInbox& inbox) : inbox_(inbox) {}
    void Queue() {
        const std::lock_guard lock(mutex_);
        const std::uint16_t reg = kWriteRegs[count_ % kWriteRegisters];
        refused_ += inbox_.QueueWriteRegister(reg, static_cast<std::uint16_t>(count_)) ? 0 : 1;
        ++count_;
    }
    int Count() const {
        const std::lock_guard lock(mutex_);
        return count_;
    }
    int Refused() const {
        const std::lock_guard lock(mutex_);
        return refused_;
    }

  private:
    LinkInbox& inbox_;
    mutable std::mutex mutex_;
    int count_ = 0;
    int refused_ = 0;
};

class Events final : public LinkEvents {
  public:
    void Report(const LinkReport& report) override {
        TakeReport(
            report,
            // A write queued as a capture is given up goes out before the
            // next cycle starts, so that cycle runs whole.
            [this](const report::CaptureAbandoned&) {
                if (Writer* w = writer_.load()) {
                    w->Queue();
                }
            },
            [this](const report::WriteAcknowledged& r) {
                if (r.function == reg::kFnWriteSingle && r.reg != reg::kCaptureTrigger) {
                    const std::lock_guard lock(mutex_);
                    acks_.push_back({r.reg, r.value});
                }
            });
    }
    void SetWriter(Writer* writer) { writer_.store(writer); }

    std::vector<Write> Acks() const {
        const std::lock_guard lock(mutex_);
        return acks_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Write> acks_;
    std::atomic<Writer*> writer_{nullptr};
};

long RssKib(const std::string& statusPath) {
    std::ifstream in(statusPath);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

int RisingEdges(const float* v, int n, float level, float band) {
    int edges = 0;
    bool high = v[0] > level;
    for (int i = 0; i < n; ++i) {
        if (!high && v[i] > level + band) {
            high = true;
            ++edges;
        } else if (high && v[i] < level - band) {
            high = false;
        }
    }
    return edges;
}

// Why a capture handed over is not one whole capture of the simulator's
// signals, or empty when it is.
std::string Inspect(const CaptureHandOver& c, std::uint8_t& stamp) {
    if (c.Depth() != kDepth) {
        return "depth " + std::to_string(c.Depth());
    }
    stamp = sim::CaptureEngine::StampOf(c.Ch1()[0]);
    for (int i = 0; i < kDepth; ++i) {
        if (sim::CaptureEngine::StampOf(c.Ch1()[i]) != stamp ||
            sim::CaptureEngine::StampOf(c.Ch2()[i]) != stamp) {
            return "a sample of another capture at " + std::to_string(i);
        }
    }
    // CH2 is the test square: 1 kHz between 0 and 3.3 V, one period here.
    const float* ch2 = c.Ch2().data();
    if (!std::all_of(ch2, ch2 + kDepth,
                     [](float v) { return std::fabs(v) < 0.2F || std::fabs(v - 3.3F) < 0.2F; })) {
        return "CH2 is not the 0/3.3 V square";
    }
    const auto high = std::count_if(ch2, ch2 + kDepth, [](float v) { return v > 1.65F; });
    if (std::abs(static_cast<double>(high) / kDepth - 0.5) > 0.1 ||
        RisingEdges(ch2, kDepth, 1.65F, 0.5F) > 2) {
        return "CH2 is not a 1 kHz square";
    }
    return {};
}

int SoakSeconds() {
    const char* text = std::getenv("VANTREL_SOAK_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 40;
}

// The registers written, read over UDP; replies are dropped too, so it asks
// until one comes.
std::optional<std::vector<std::uint16_t>> ReadBack(std::uint16_t port) {
    UdpPeer peer;
    for (int attempt = 0; attempt < 30; ++attempt) {
        const auto reply = peer.Exchange(
            test::ReadRequest(reg::kGeneratorBlock, reg::kGeneratorCount), port, 300ms);
        if (reply && reply->size() == 5U + 2 * reg::kGeneratorCount) {
            std::vector<std::uint16_t> words;
            for (const std::uint16_t r : kWriteRegs) {
                const auto at = static_cast<std::size_t>(3 + 2 * (r - reg::kGeneratorBlock));
                words.push_back(static_cast<std::uint16_t>((*reply)[at] << 8 | (*reply)[at + 1]));
            }
            return words;
        }
    }
    return std::nullopt;
}

// A request ReadBack sent, as the simulator logged it.
bool IsReadBack(const LoggedRequest& r) {
    return r.function == reg::kFnReadHolding && r.reg == reg::kGeneratorBlock &&
           r.word == reg::kGeneratorCount;
}

struct Route {
    const char* name;
    bool serial;
};

// Keeps the test's name free of the struct's bytes, padding included.
void PrintTo(const Route& route, std::ostream* out) {
    *out << route.name;
}

class Soak : public ::testing::TestWithParam<Route> {};

TEST_P(Soak, ShowsExactlyTheWholeCapturesAndKeepsEveryAcknowledgedWrite) {
    const Route route = GetParam();
    TempDir dir;
    const std::string logPath = dir.Path("requests.log");
    std::vector<std::string> args{
        "--udp",           "127.0.0.1:0", "--drop", std::to_string(kDrop), "--delay", "1",
        "--jitter",        "12",          "--seed", std::to_string(kSeed), "--log",   logPath,
        "--stamp-captures"};
    if (route.serial) {
        args.insert(args.end(), {"--serial-link", dir.Path("tty"), "--chunk", "64"});
    }
    SimProcess sim(args);
    ASSERT_TRUE(sim.Ready());
    const std::string simStatus = "/proc/" + std::to_string(sim.Pid()) + "/status";

    Events events;
    Link link(events);
    LinkSettings settings = sim::test::AimAtSimulator(link, sim, route.serial);
    settings.autoRefresh = true;
    settings.depthIndex = 0;
    link.Inbox().Publish(settings);
    link.Start();

    // Writes also go in from here after every capture shown: they may come
    // while the next cycle runs, and take their turn in it.
    Writer writer(link.Inbox());
    events.SetWriter(&writer);

    const auto soak = std::chrono::seconds(SoakSeconds());
    // Captures are rare with a fifth of the replies gone: go on a little
    // until a few were shown.
    const auto limit = soak + soak / 2;
    const auto start = Clock::now();
    std::vector<std::uint8_t> shown;
    std::vector<std::string> wrong;
    long rssWarm = -1;
    long simRssWarm = -1;
    while (Clock::now() - start < limit && (Clock::now() - start < soak || shown.size() < 3)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (link.Capture().WaveReady()) {
            std::uint8_t stamp = 0;
            const std::string fault = Inspect(link.Capture(), stamp);
            if (!fault.empty()) {
                wrong.push_back(fault);
            }
            shown.push_back(stamp);
            writer.Queue();
            writer.Queue();
            link.Capture().ClearWaveReady();
        }
        // Every buffer is in use once a few cycles have run.
        if (rssWarm < 0 && shown.size() + link.Capture().Discarded() >= 3) {
            rssWarm = RssKib("/proc/self/status");
            simRssWarm = RssKib(simStatus);
        }
        std::this_thread::sleep_for(1ms);
    }
    const long rssEnd = RssKib("/proc/self/status");
    const long simRssEnd = RssKib(simStatus);
    link.Stop();  // before the writer goes: no report comes after this
    ASSERT_TRUE(sim.Running()) << "the simulator died";
    const auto readBack = ReadBack(sim.UdpPort());
    ASSERT_TRUE(readBack) << "the simulator does not answer";
    ASSERT_EQ(sim.Stop(SIGTERM), 0);

    std::vector<LoggedRequest> log;
    std::string error;
    ASSERT_TRUE(ReadRequestLog(logPath, kSeed, kDrop, log, error)) << error;
    std::vector<Cycle> cycles = CyclesOf(log, kDepth);
    ASSERT_FALSE(cycles.empty());
    // The link stopped somewhere in the last cycle: whether it showed it is
    // open.
    if (!shown.empty() && cycles.back().clean && shown.back() == cycles.back().stamp) {
        shown.pop_back();
    }
    cycles.pop_back();
    std::vector<std::uint8_t> expected;
    int hit = 0;
    int longestGap = 0;
    int cleanAfterFault = 0;  // cycles shown right after one a fault struck
    bool afterFault = false;
    for (int gap = 0; const Cycle& c : cycles) {
        cleanAfterFault += c.clean && afterFault ? 1 : 0;
        afterFault = c.hitByFault;
        hit += c.hitByFault ? 1 : 0;
        gap = c.clean ? 0 : gap + 1;
        longestGap = std::max(longestGap, gap);
        if (c.clean) {
            expected.push_back(c.stamp);
        }
    }

    // The link's longest wait is a CH1 block's time-out of 2 s: it never
    // falls silent for longer while it runs.
    long long silence = 0;
    for (std::size_t i = 1; i < log.size(); ++i) {
        silence = std::max(silence, log[i].ms - log[i - 1].ms);
    }
    // Acknowledged are exactly the writes whose replies were delivered, in
    // the order they went out; the simulator keeps the last of each register.
    std::vector<Write> delivered;
    std::vector<int> lastSent(kWriteRegisters, -1);
    int dropped = 0;
    for (const LoggedRequest& r : log) {
        dropped += r.dropped ? 1 : 0;
        if (const int n = WriteIndex(r.reg); r.function == reg::kFnWriteSingle && n >= 0) {
            lastSent[n] = r.word;
            if (!r.dropped) {
                delivered.push_back({r.reg, r.word});
            }
        }
    }
    // The stop may have come while the reply to the link's last request was
    // on its way: when that request is a write, its acknowledgement may be
    // missing. The test's read-backs come after the link's requests.
    auto linkEnd = log.end();
    while (linkEnd != log.begin() && IsReadBack(linkEnd[-1])) {
        --linkEnd;
    }
    const std::vector<Write> acks = events.Acks();
    if (linkEnd != log.begin() && linkEnd[-1].function == reg::kFnWriteSingle &&
        WriteIndex(linkEnd[-1].reg) >= 0 && !linkEnd[-1].dropped &&
        acks.size() + 1 == delivered.size()) {
        delivered.pop_back();
    }
    int lost = 0;
    for (const Write& a : acks) {
        lost += (*readBack)[WriteIndex(a.reg)] < a.value ? 1 : 0;
    }

    std::printf("transport: %s\n", route.name);
    std::printf("seconds: %.1f\n", std::chrono::duration<double>(Clock::now() - start).count());
    std::printf("cycles: %zu\n", cycles.size());
    std::printf("faults_injected: %d\n", dropped);
    std::printf("cycles_hit_by_fault: %d\n", hit);
    // A write queued while a cycle runs takes its turn; the cycle starts over.
    std::printf("cycles_given_way_to_writes: %d\n",
                static_cast<int>(cycles.size() - expected.size()) - hit);
    std::printf("captures_shown: %zu\n", shown.size());
    std::printf("shown_right_after_a_fault: %d\n", cleanAfterFault);
    std::printf("captures_discarded: %u\n", link.Capture().Discarded());
    std::printf("longest_run_without_capture: %d\n", longestGap);
    std::printf("mixed_or_partial_captures: %zu\n", wrong.size());
    std::printf("longest_silence_ms: %lld\n", silence);
    std::printf("writes_queued: %d\n", writer.Count());
    std::printf("writes_acknowledged: %zu\n", acks.size());
    std::printf("acknowledged_writes_lost: %d\n", lost);
    std::printf("rss_growth_kib: %ld\n", rssEnd - rssWarm);
    std::printf("sim_rss_growth_kib: %ld\n", simRssEnd - simRssWarm);

    EXPECT_TRUE(wrong.empty()) << wrong.front();
    // Every cycle whose replies all came was shown, the first after a fault
    // as any other, and no other.
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(expected.empty()) << "no cycle went through";
    EXPECT_GT(hit, 0) << "no fault struck a cycle";
    EXPECT_LT(silence, 4000) << "the link stalled";
    EXPECT_EQ(writer.Refused(), 0);
    EXPECT_EQ(acks, delivered);
    EXPECT_EQ(lost, 0);
    for (int n = 0; n < kWriteRegisters; ++n) {
        if (lastSent[n] >= 0) {
            EXPECT_EQ((*readBack)[n], lastSent[n]) << "register " << kWriteRegs[n];
        }
    }
    // Nothing grows with the cycles. A capture of 1K samples is 8 KiB: a
    // copy kept per cycle would pass 2 KiB a cycle. The simulator settles
    // its buffers in its first minute, so it only gets a bound.
    ASSERT_GT(rssWarm, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer freed memory waits in its quarantine by design,
    // so resident memory says nothing there; the figures are still printed.
    EXPECT_LT(rssEnd - rssWarm, 64 + 2 * static_cast<long>(cycles.size()));
    EXPECT_LT(simRssEnd - simRssWarm, 2048);
#endif
}

INSTANTIATE_TEST_SUITE_P(Transports, Soak,
                         ::testing::Values(Route{"Udp", false}, Route{"PtyInPieces", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vantrel::soak

// The link hands reports to a main thread; give it a QCoreApplication.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
