// The core's communication loop and sequencer against the real simulator:
// complete captures over UDP, over the pseudo-terminal, and over the
// pseudo-terminal with replies written in pieces of every size from 1 to 64
// bytes; the CH1 samples are the generator's wave.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <mutex>
#include <thread>

#include "capture.h"
#include "link/link_thread.h"
#include "registers/register_map.h"
#include "sim_link.h"
#include "sim_process.h"

namespace vantrel::sim::test {
namespace {

class Events final : public LinkEvents {
  public:
    void Report(const LinkReport& report) override {
        const std::lock_guard lock(mutex_);
        TakeReport(
            report,
            [this](const report::WriteAcknowledged& r) { acks_.emplace_back(r.function, r.reg); },
            [this](const report::SerialStateChanged& r) { serialOpen_ = r.status.open; });
    }
    bool Acknowledged(std::uint8_t function, std::uint16_t reg) const {
        const std::lock_guard lock(mutex_);
        return std::find(acks_.begin(), acks_.end(), std::make_pair(function, reg)) != acks_.end();
    }
    bool SerialOpen() const {
        const std::lock_guard lock(mutex_);
        return serialOpen_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::uint8_t, std::uint16_t>> acks_;
    bool serialOpen_ = false;
};

// Rising edges through `level`, with hysteresis against the noise.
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

struct Route {
    const char* name;
    bool serial;
    int chunk;       // 0: replies written whole
    int largeDepth;  // index of the second capture's depth
};

class LinkAgainstSim : public ::testing::TestWithParam<Route> {};

TEST_P(LinkAgainstSim, FetchesCompleteCapturesThatFollowTheGenerator) {
    const Route route = GetParam();
    TempDir dir;
    std::vector<std::string> args{"--udp", "127.0.0.1:0"};
    if (route.serial) {
        args.insert(args.end(), {"--serial-link", dir.Path("tty")});
    }
    if (route.chunk > 0) {
        args.insert(args.end(), {"--chunk", std::to_string(route.chunk)});
    }
    SimProcess sim(args);
    ASSERT_TRUE(sim.Ready());

    Events events;
    Link link(events);
    LinkSettings settings = AimAtSimulator(link, sim, route.serial);
    link.Inbox().Publish(settings);
    link.Start();
    if (route.serial) {
        ASSERT_TRUE(WaitFor([&] { return events.SerialOpen(); }));
    }

    // Settings as the program's buttons send them, then one capture with
    // automatic refresh.
    auto capture = [&](std::initializer_list<std::uint16_t> generator, int depthIndex) {
        const std::vector<std::uint16_t> words(generator);
        EXPECT_TRUE(link.Inbox().SendWriteRegisters(reg::kGeneratorBlock, words));
        EXPECT_TRUE(WaitFor([&] { return events.Acknowledged(0x10, reg::kGeneratorBlock); }));
        link.Inbox().QueueWriteRegister(reg::kSampleDepth, static_cast<std::uint16_t>(depthIndex));
        EXPECT_TRUE(WaitFor([&] { return events.Acknowledged(0x06, reg::kSampleDepth); }));
        settings.autoRefresh = true;
        settings.depthIndex = depthIndex;
        link.Inbox().Publish(settings);
        link.Capture().ClearWaveReady();
        EXPECT_TRUE(WaitFor([&] { return link.Capture().WaveReady(); }));
        settings.autoRefresh = false;
        link.Inbox().Publish(settings);
    };

    // 1 kHz sine of ±5 V at the default 1 MHz: four periods in 4096 samples.
    capture({1, 1, static_cast<std::uint16_t>(-5000), 5000, 0, 1000, 50, 0, 0, 1}, 2);
    {
        const CaptureHandOver& c = link.Capture();
        ASSERT_EQ(c.Depth(), 4096);
        const float* ch1 = c.Ch1().data();
        EXPECT_NEAR(*std::max_element(ch1, ch1 + 4096), 5.0F, 0.2F);
        EXPECT_NEAR(*std::min_element(ch1, ch1 + 4096), -5.0F, 0.2F);
        EXPECT_NEAR(RisingEdges(ch1, 4096, 0.0F, 0.5F), 4, 1);
        const float* ch2 = c.Ch2().data();
        EXPECT_TRUE(std::all_of(ch2, ch2 + 4096, [](float v) {
            return std::fabs(v) < 0.2F || std::fabs(v - 3.3F) < 0.2F;
        }));
        EXPECT_NEAR(RisingEdges(ch2, 4096, 1.65F, 0.5F), 4, 1);
    }

    // Another wave and a longer capture: every block filled, none left over.
    const int depth = 1024 << route.largeDepth;
    capture({1, 2, static_cast<std::uint16_t>(-1000), 3000, 0, 2000, 25, 0, 0, 1},
            route.largeDepth);
    const CaptureHandOver& c = link.Capture();
    ASSERT_EQ(c.Depth(), depth);
    const float* ch1 = c.Ch1().data();
    const auto high = std::count_if(ch1, ch1 + depth, [](float v) { return v > 1.0F; });
    EXPECT_NEAR(static_cast<double>(high) / depth, 0.25, 0.02);
    EXPECT_NEAR(RisingEdges(ch1, depth, 1.0F, 0.5F), depth / 500, 1);
    EXPECT_TRUE(std::all_of(ch1, ch1 + depth, [](float v) {
        return std::fabs(v + 1.0F) < 0.2F || std::fabs(v - 3.0F) < 0.2F;
    }));
    link.Stop();
}

INSTANTIATE_TEST_SUITE_P(Routes, LinkAgainstSim,
                         ::testing::Values(Route{"Udp", false, 0, 4}, Route{"Pty", true, 0, 4},
                                           Route{"PtyInPieces", true, 64, 3}),
                         [](const auto& p) { return std::string(p.param.name); });

// Serial replies in pieces of any size, back to back: every capture comes
// whole, and every sample of it from that one capture.
class PtyPieces : public ::testing::TestWithParam<int> {};

TEST_P(PtyPieces, EveryCaptureIsWholeAndFromOneCapture) {
    TempDir dir;
    SimProcess sim({"--udp", "127.0.0.1:0", "--serial-link", dir.Path("tty"), "--chunk",
                    std::to_string(GetParam()), "--chunk-gap-ms", "0", "--stamp-captures"});
    ASSERT_TRUE(sim.Ready());
    Events events;
    Link link(events);
    LinkSettings settings;
    settings.commInterface = 2;
    SerialSettings port;
    port.portName = QString::fromStdString(sim.SerialPath());
    link.Inbox().RequestSerialOpen(port);
    link.Inbox().Publish(settings);
    link.Start();
    ASSERT_TRUE(WaitFor([&] { return events.SerialOpen(); }));
    // The instrument's depth, as the link reads it.
    link.Inbox().QueueWriteRegister(reg::kSampleDepth, 2);
    ASSERT_TRUE(WaitFor([&] { return events.Acknowledged(0x06, reg::kSampleDepth); }));
    settings.autoRefresh = true;
    settings.depthIndex = 2;  // 4096 samples: 16 blocks per channel
    link.Inbox().Publish(settings);
    int lastStamp = -1;
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(WaitFor([&] { return link.Capture().WaveReady(); }, 20s)) << "capture " << n;
        const CaptureHandOver& c = link.Capture();
        ASSERT_EQ(c.Depth(), 4096);
        const std::uint8_t stamp = CaptureEngine::StampOf(c.Ch1()[0]);
        for (int i = 0; i < 4096; ++i) {
            ASSERT_EQ(CaptureEngine::StampOf(c.Ch1()[i]), stamp) << "CH1 " << i;
            ASSERT_EQ(CaptureEngine::StampOf(c.Ch2()[i]), stamp) << "CH2 " << i;
        }
        EXPECT_NE(int{stamp}, lastStamp);
        lastStamp = stamp;
        link.Capture().ClearWaveReady();
    }
    link.Stop();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PtyPieces, ::testing::Range(1, 65),
                         [](const auto& p) { return "Chunk" + std::to_string(p.param); });

}  // namespace
}  // namespace vantrel::sim::test

// The link hands reports to a main thread; give it a QCoreApplication.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
