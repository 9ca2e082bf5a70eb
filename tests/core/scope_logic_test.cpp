// The oscilloscope's pure logic: the capture-settings block, axis placement,
// height steps, plot conversion, extremes, cursor readings, where wave
// blocks land in the buffers, and the pace of the display.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/modbus_frame.h"
#include "registers/register_map.h"
#include "scope/capture_rate.h"
#include "scope/capture_settings.h"
#include "scope/chart_height.h"
#include "scope/cursors.h"
#include "scope/frame_pacer.h"
#include "scope/plot.h"
#include "scope/wave_buffers.h"

namespace {

using namespace vantrel::scope;
namespace reg = vantrel::reg;

// Word 14 comes out as 3 though the enable flags are not set here: a default CaptureSettings has
// both channels on. The ranges, indices, level and position get values of their own, so a word in
// the wrong place shows up.
TEST(CaptureSettings, BlockCarriesThePanelInWordOrder) {
    CaptureSettings s;
    s.mode = kModeHighSideCurrent;
    s.ch1Range = 3;
    s.ch2Range = 7;
    s.rateIndex = 16;
    s.depthIndex = 4;
    s.triggerLevel = 65535;
    s.triggerPosition = 100;
    s.triggerMode = 2;
    s.triggerChannel = 1;
    s.triggerEdge = 1;
    const CaptureSettingsWords w = BuildCaptureSettingsBlock(s);
    const CaptureSettingsWords expected = {1, 1, 1, 3, 7, 0, 0, 16, 4, 0xFFFF, 100, 2, 1, 1, 3, 1};
    EXPECT_EQ(w, expected);
}

TEST(CaptureSettings, EnableBitsPerChannel) {
    CaptureSettings s;
    const struct {
        bool ch1, ch2;
        std::uint16_t bits;
    } cases[] = {{true, true, 3}, {true, false, 1}, {false, true, 2}, {false, false, 0}};
    for (const auto& c : cases) {
        // The same s is reused, so both flags are set in each round. Channel 1 adds 1 and channel
        // 2 adds 2 to word 14.
        s.ch1Enabled = c.ch1;
        s.ch2Enabled = c.ch2;
        EXPECT_EQ(BuildCaptureSettingsBlock(s)[14], c.bits);
    }
}

TEST(CaptureSettings, Tables) {
    EXPECT_EQ(SampleRate(0), 100);
    EXPECT_EQ(SampleRate(12), 1000000);
    EXPECT_EQ(SampleRate(13), 2000000);
    EXPECT_EQ(SampleRate(16), 20000000);
    EXPECT_EQ(RangeHalfSpan(0), 14.0);
    EXPECT_EQ(RangeHalfSpan(7), 0.1);
    EXPECT_EQ(CurrentRangeValue(0), 0);
    EXPECT_EQ(CurrentRangeValue(1), 1);
}

// The offset is the percentage of the full span that lies above zero. Range 0 has a half span of
// 14; at offset 60 the top is 28 * 0.6 = 16.8 and the bottom 16.8 - 28 = -11.2.
TEST(AxisPlacement, RangeAndOffset) {
    const struct {
        int range, offset;
        double lower, upper;
    } cases[] = {{3, 50, -1.6, 1.6}, {1, 50, -6.4, 6.4}, {0, 60, -11.2, 16.8}, {0, 0, -28, 0}};
    for (const auto& c : cases) {
        const AxisRange a = RangeAxis(c.range, c.offset);
        EXPECT_NEAR(a.lower, c.lower, 1e-9) << c.range << " " << c.offset;
        EXPECT_NEAR(a.upper, c.upper, 1e-9) << c.range << " " << c.offset;
    }
    // OffsetPlacement takes the full span: 25 percent of 20 is 5 above zero, leaving 15 below.
    const AxisRange shifted = OffsetPlacement(20, 25);
    EXPECT_DOUBLE_EQ(shifted.lower, -15);
    EXPECT_DOUBLE_EQ(shifted.upper, 5);
    EXPECT_DOUBLE_EQ(CurrentModeAxis(0).upper, 150);
    EXPECT_DOUBLE_EQ(CurrentModeAxis(1).upper, 1500);
    EXPECT_DOUBLE_EQ(CurrentModeAxis(1).lower, -10);
}

TEST(ChartHeight, StepsGrowWithTheHeight) {
    const struct {
        float h, step;
    } cases[] = {{0.5F, 0.1F}, {1, 0.1F},  {1.5F, 1},   {10, 1},     {11, 10},
                 {100, 10},    {101, 100}, {1000, 100}, {1001, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(HeightStep(c.h), c.step) << c.h;
    }
    // The step comes from the height before the move, and each limit still belongs to the smaller
    // step: 10 moves by 1, 100 by 10. A height of 0 stays 0.
    EXPECT_EQ(HeightZoomIn(10), 9);
    EXPECT_EQ(HeightZoomOut(10), 11);
    EXPECT_EQ(HeightZoomOut(100), 110);
    EXPECT_EQ(HeightZoomOut(0), 0);
}

TEST(ChartHeight, ZoomingInStopsJustUnderPointTwo) {
    // From 10, nine steps of 1 reach 1, and eight of 0.1 lead to about 0.2. Float rounding leaves
    // that slightly under 0.2, hence the bounds below; further calls return it unchanged.
    float h = kInitialHalfHeight;
    std::vector<float> seen;
    for (int i = 0; i < 30; ++i) {
        h = HeightZoomIn(h);
        seen.push_back(h);
    }
    EXPECT_EQ(seen[0], 9);
    EXPECT_EQ(seen[8], 1);
    EXPECT_FLOAT_EQ(seen[9], 0.9F);
    EXPECT_LT(h, 0.2);
    EXPECT_GT(h, 0.19);
    EXPECT_EQ(seen[16], h);  // 17 steps, then no more
    EXPECT_NE(seen[15], h);
}

TEST(Plot, TimeAxisInMicroseconds) {
    const std::vector<float> samples(1024, 1.0F);
    std::vector<double> x(1024), y(1024);
    const struct {
        int rate;
        double step;
    } cases[] = {{1000000, 1}, {2000000, 0.5}, {20000000, 0.05}, {100, 10000}};
    // One sample lasts 1000000 / rate microseconds. The 1e-12 tolerance needs the times computed
    // in double: 0.05 as a float is already off by about 7e-10.
    for (const auto& c : cases) {
        ToPlotPoints(samples, c.rate, x.data(), y.data());
        EXPECT_EQ(x[0], 0);
        EXPECT_NEAR(x[1], c.step, 1e-12);
        EXPECT_NEAR(x[1023], 1023 * c.step, 1e-9);
        EXPECT_EQ(y[1023], 1.0);
    }
}

TEST(Plot, ExtremesOfNegativeSamples) {
    // All samples are below zero, so a maximum that started from 0 would be wrong. The -2.5
    // appended at the end keeps the true maximum from being the last sample.
    std::vector<float> samples;
    for (int i = 0; i <= 20; ++i) {
        samples.push_back(-2.5F + 0.1F * static_cast<float>(i));
    }
    samples.push_back(-2.5F);
    const SampleExtremes e = FindExtremes(samples);
    EXPECT_EQ(FormatLevel(e.min), QStringLiteral("-2.500"));
    EXPECT_EQ(FormatLevel(e.max), QStringLiteral("-0.500"));
}

// Times go in as microseconds and waits come out as whole milliseconds. A rate of 0 falls back to
// 60.
TEST(FramePacer, ShowsAtTheScreensPaceWithoutCatchingUp) {
    EXPECT_EQ(FramePacer(60).IntervalUs(), 16667);
    EXPECT_EQ(FramePacer(144).IntervalUs(), 6944);
    EXPECT_EQ(FramePacer(0).IntervalUs(), 16667);  // a screen that does not tell

    FramePacer pacer(50);                   // 20 ms frames
    EXPECT_EQ(pacer.WaitMs(1'000'000), 0);  // the first capture at once
    pacer.Shown(1'000'000);
    // Each step: the capture's arrival, the wait it is told, when it is shown.
    const struct {
        std::int64_t arrivesUs;
        int waitMs;
        std::int64_t shownUs;
    } steps[] = {
        {1'008'000, 12, 1'020'900},  // early: waits for its frame
        {1'030'000, 10, 1'040'000},  // the late timer did not move the frames on
        {1'059'999, 1, 1'060'100},   // the wait is rounded up, never short
        {1'095'000, 0, 1'095'000},   // a frame missed: shown at once...
        {1'096'000, 9, 1'105'000},   // ...then half a frame's rest, no catching up
        {1'106'000, 19, 1'125'000},
    };
    // The waits fit a due time that moves on 20 ms from the previous due time, but to no less than
    // 10 ms after the last showing. Shown at 1020900, the frame due at 1020000 is followed by one
    // at 1040000. Shown late at 1095000, the next is due at 1105000 rather than 1100000, so the
    // arrival at 1096000 waits 9 ms.
    for (const auto& s : steps) {
        EXPECT_EQ(pacer.WaitMs(s.arrivesUs), s.waitMs) << s.arrivesUs;
        pacer.Shown(s.shownUs);
    }
}

// The captures of the last second, over the time refresh has run when that
// is less; a capture a whole second old no longer counts.
TEST(CaptureRate, CountsTheLastSecondOfCaptures) {
    struct Case {
        const char* what;
        std::int64_t startMs;
        std::int64_t firstMs, everyMs, lastMs;  // the captures shown
        std::int64_t atMs;
        double perSecond;
    };
    // In the steady case the 50 captures from 1020 to 2000 count; the one at 1000 is exactly a
    // second old. Five captures in the 500 ms since the start give 10. At one capture a
    // millisecond the last second has 1000, but the count stops at 512.
    const Case cases[] = {
        {"steady 50 a second", 0, 0, 20, 2000, 2000, 50.0},
        {"half a second since refresh went on", 0, 0, 100, 400, 500, 10.0},
        {"the pace changed a second ago", 0, 0, 100, 1000, 2000, 0.0},
        {"none yet", 0, 0, 0, -1, 300, 0.0},
        {"the last one just under a second old", 0, 0, 50, 1000, 1999, 1.0},
        {"more than the slots hold", 0, 0, 1, 3000, 3000, 512.0},
    };
    for (const Case& c : cases) {
        CaptureRate rate;
        rate.Start(c.startMs);
        // With no captures, lastMs is below firstMs and the body never runs; otherwise everyMs
        // must be above 0 for the loop to end.
        for (std::int64_t t = c.firstMs; t <= c.lastMs; t += c.everyMs) {
            rate.Shown(t);
        }
        EXPECT_DOUBLE_EQ(rate.PerSecond(c.atMs), c.perSecond) << c.what;
    }
    // Refresh on again starts the count afresh.
    CaptureRate rate;
    rate.Start(0);
    for (std::int64_t t = 0; t < 1000; t += 10) {
        rate.Shown(t);
    }
    rate.Start(1000);
    rate.Shown(1100);
    // One capture in the 200 ms since the second Start makes 5 a second. The captures from 210 to
    // 990 are less than a second old and would count here if Start kept them.
    EXPECT_DOUBLE_EQ(rate.PerSecond(1200), 5.0);
}

// The frequency is 1000000 divided by the signed distance, taken before the text cuts it to whole
// microseconds: 12.7 reads as 12us yet gives 78740.159Hz. Equal cursors give 0 instead of a
// division by zero, and a distance too large for a 32-bit int is held at 2147483647.
TEST(Cursors, TimeDistanceAndFrequency) {
    const struct {
        float t1, t2;
        const char* diff;
        const char* freq;
    } cases[] = {{100, 350, "250us", "4000.000Hz"},
                 {350, 100, "-250us", "-4000.000Hz"},
                 {0, 0, "0us", "0.000Hz"},
                 {0, 12.7F, "12us", "78740.159Hz"},
                 {0, 3e20F, "2147483647us", "0.000Hz"}};
    for (const auto& c : cases) {
        CursorValues v;
        v.T1Time = c.t1;
        v.T2Time = c.t2;
        const CursorReadings r = ReadCursors(v, kModeScope);
        EXPECT_EQ(r.timeDiff, QString::fromLatin1(c.diff));
        EXPECT_EQ(r.frequency, QString::fromLatin1(c.freq));
    }
}

// Differences are Y1 minus Y2. High-side current mode changes only channel 1 to mA; multi-channel
// mode leaves both level differences empty but still reads the time.
TEST(Cursors, LevelDifferencesFollowTheMode) {
    CursorValues v;
    v.Y1LevelCH1 = 120;
    v.Y2LevelCH1 = 20;
    v.Y1LevelCH2 = 1.5F;
    v.Y2LevelCH2 = 2;
    const CursorReadings scope = ReadCursors(v, kModeScope);
    EXPECT_EQ(scope.ch1Diff, QStringLiteral("100.000V"));
    EXPECT_EQ(scope.ch2Diff, QStringLiteral("-0.500V"));
    const CursorReadings current = ReadCursors(v, kModeHighSideCurrent);
    EXPECT_EQ(current.ch1Diff, QStringLiteral("100.000mA"));
    EXPECT_EQ(current.ch2Diff, QStringLiteral("-0.500V"));
    const CursorReadings multi = ReadCursors(v, kModeMultiChannel);
    EXPECT_FALSE(multi.ch1Diff.has_value());
    EXPECT_FALSE(multi.ch2Diff.has_value());
    EXPECT_EQ(multi.timeDiff, QStringLiteral("0us"));
}

// A 03H reply to a 512-register wave read: 256 floats, byte count `count`.
std::vector<std::uint8_t> WaveReply(float first, std::uint8_t count = 0) {
    std::vector<std::uint8_t> f(3 + 4 * 256 + 2);
    f[0] = reg::kSlaveAddress;
    f[1] = reg::kFnReadHolding;
    f[2] = count;
    for (int i = 0; i < 256; ++i) {
        vantrel::frame::WriteFloatBE(first + static_cast<float>(i),
                                     f.data() + 3 + 4 * static_cast<std::size_t>(i));
    }
    // The CRC covers the bytes before its own two, so it has to come after the samples.
    vantrel::frame::AppendCrc(f.data(), f.size() - 2);
    return f;
}

// The reply carries no register address, so the request's address decides the place: 0x2003 is
// block 3 of channel 1, which starts at sample 3 * 256 = 768. Samples 767 and 1024 show that the
// neighbouring blocks stay untouched.
TEST(WaveBlocks, LandAtTheirBlockPosition) {
    WaveBuffers buffers;
    const auto reply = WaveReply(1000);
    ASSERT_TRUE(
        StoreWaveBlock(reply.data(), reply.size(), 0x2003, reg::kWaveBlockRegisters, buffers));
    EXPECT_EQ(buffers.WaveBufferCH1[767], 0);
    EXPECT_EQ(buffers.WaveBufferCH1[768], 1000);
    EXPECT_EQ(buffers.WaveBufferCH1[1023], 1255);
    EXPECT_EQ(buffers.WaveBufferCH1[1024], 0);
    EXPECT_EQ(buffers.WaveBufferCH2[768], 0);

    ASSERT_TRUE(
        StoreWaveBlock(reply.data(), reply.size(), 0x4000, reg::kWaveBlockRegisters, buffers));
    EXPECT_EQ(buffers.WaveBufferCH2[0], 1000);
    EXPECT_EQ(buffers.WaveBufferCH2[255], 1255);

    // A byte count of 4 does not fit a full block, so nothing is stored and index 0 keeps its
    // 1000.
    const auto refused = WaveReply(-7, 4);
    EXPECT_FALSE(
        StoreWaveBlock(refused.data(), refused.size(), 0x4000, reg::kWaveBlockRegisters, buffers));
    EXPECT_EQ(buffers.WaveBufferCH2[0], 1000);
}

}  // namespace
