// The trigger finds edges analytically; a wrong crossing time would shift
// every triggered capture.
#include "analog.h"

#include <gtest/gtest.h>

namespace vantrel::sim {
namespace {

// Checks what NextCrossing promises, for both directions: a time not before the start, at most one
// period later, with the wave at the level there and passing it the right way.
TEST(Wave, CrossingsAreWhereTheWavePassesTheLevel) {
    const Wave waves[] = {
        {Wave::Shape::Sine, -5.0, 5.0, 1000.0, 0.5},
        {Wave::Shape::Sine, 1.0, 2.0, 37.5, 0.5},
        {Wave::Shape::Triangle, -2.0, 2.0, 500.0, 0.5},
        {Wave::Shape::Triangle, 0.0, 3.0, 250.0, 0.2},
        // squares with straight edges; the last one's are cut to their halves
        {Wave::Shape::Square, 0.0, 3.3, 1000.0, 0.3, 0.0, 0, 50e-6, 120e-6},
        {Wave::Shape::Square, -1.0, 1.0, 1000.0, 0.5, 0.0, 0, 2e-3, 0.7e-3},
    };
    for (const Wave& w : waves) {
        // The levels lie at 10 %, 50 % and 95 % of the swing, so both a rising and a falling
        // crossing exist. For 0..3.3 V they are 0.33, 1.65 and 3.135 V.
        for (double level : {w.low + 0.1 * (w.high - w.low), 0.5 * (w.low + w.high),
                             w.high - 0.05 * (w.high - w.low)}) {
            for (bool rising : {true, false}) {
                SCOPED_TRACE(testing::Message() << static_cast<int>(w.shape) << " level " << level
                                                << (rising ? " rising" : " falling"));
                // The start falls at different phases: 12.345 s is 12345 whole periods at 1 kHz,
                // but 462.9375 at 37.5 Hz and 3086.25 at 250 Hz.
                const double from = 12.345;
                const auto t = w.NextCrossing(from, level, rising);
                ASSERT_TRUE(t.has_value());
                EXPECT_GE(*t, from);
                EXPECT_LT(*t - from, 1.0 / w.frequency + 1e-12);
                // A ten-thousandth of a period is 0.1 µs at 1 kHz, short enough to stay on the 50
                // µs edge around the crossing.
                const double dt = 1e-4 / w.frequency;
                EXPECT_NEAR(w.Value(*t), level, 1e-6 * (w.high - w.low));
                // Comparing with `rising` covers both directions: a falling edge must not be below
                // the level just before, nor above it just after.
                EXPECT_EQ(w.Value(*t - dt) < level, rising);
                EXPECT_EQ(w.Value(*t + dt) > level, rising);
            }
        }
    }
}

TEST(Wave, SquareEdgesAndLevelsWithoutCrossings) {
    const Wave square{Wave::Shape::Square, 0.0, 3.3, 1000.0, 0.25};
    // 10.5 ms lies in the low part of the period from 10 to 11 ms, so the next rise is at 11 ms
    // and the fall a quarter period later, at 11.25 ms.
    const auto rise = square.NextCrossing(0.0105, 1.0, true);
    const auto fall = square.NextCrossing(0.0105, 1.0, false);
    ASSERT_TRUE(rise && fall);
    EXPECT_NEAR(*rise, 0.011, 1e-12);
    EXPECT_NEAR(*fall, 0.01125, 1e-12);
    EXPECT_NEAR(square.Mean(), 0.825, 1e-12);

    EXPECT_FALSE(square.NextCrossing(0.0, 3.4, true));  // above the wave
    EXPECT_FALSE(Wave::Constant(1.0).NextCrossing(0.0, 0.5, true));
    // The level is inside the swing here, so only the zero frequency rules out a crossing.
    EXPECT_FALSE((Wave{Wave::Shape::Sine, -1.0, 1.0, 0.0, 0.5}).NextCrossing(0.0, 0.0, true));
    // With a duty of 1 the square stays high and has no edge.
    EXPECT_FALSE((Wave{Wave::Shape::Square, 0.0, 1.0, 10.0, 1.0}).NextCrossing(0.0, 0.5, true));
}

TEST(Wave, MeanIsThePeriodsAverage) {
    // Some edges are longer than the part they lead into: the third wave is high for 0.4 ms but
    // rises in 1 ms, and the fourth is low for 0.1 ms but falls in 0.5 ms.
    const Wave waves[] = {
        {Wave::Shape::Square, 0.0, 1.0, 1000.0, 0.5},
        {Wave::Shape::Square, 0.0, 1.0, 1000.0, 0.5, 0.0, 0, 100e-6, 300e-6},
        {Wave::Shape::Square, -2.0, 3.0, 250.0, 0.1, 0.0, 0, 1e-3, 0.0},
        {Wave::Shape::Square, 0.0, 1.0, 1000.0, 0.9, 0.0, 0, 0.0, 0.5e-3},
        {Wave::Shape::Triangle, 0.0, 3.0, 250.0, 0.2},
    };
    for (const Wave& w : waves) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(w.shape) << " duty " << w.duty
                                        << " rise " << w.rise << " fall " << w.fall);
        constexpr int kSteps = 100000;
        double sum = 0;
        for (int i = 0; i < kSteps; ++i) {
            // Sampling at the middle of a step keeps the points off the jumps, such as the one at
            // exactly half a period.
            sum += w.Value((i + 0.5) / kSteps / w.frequency);
        }
        EXPECT_NEAR(w.Mean(), sum / kSteps, 1e-4);
    }
}

TEST(Wave, ABurstPlaysItsPeriodsFromItsOriginThenHoldsTheLastLevel) {
    // Three 1 kHz periods from t = 2.0005 s: the burst ends at 2.0035 s.
    struct Case {
        Wave::Shape shape;
        // A sine ends its period at the middle, a square in its low part and a triangle at its
        // lowest point.
        double held;
    };
    for (const Case c : {Case{Wave::Shape::Sine, 0.0}, Case{Wave::Shape::Square, -1.0},
                         Case{Wave::Shape::Triangle, -1.0}}) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        const Wave w{c.shape, -1.0, 1.0, 1000.0, 0.5, 2.0005, 3};
        const Wave endless{c.shape, -1.0, 1.0, 1000.0, 0.5, 2.0005, 0};
        EXPECT_NEAR(w.Value(2.0005 + 0.00025), endless.Value(2.0005 + 0.00025), 1e-9);
        EXPECT_NEAR(w.Value(2.0034), endless.Value(2.0034), 1e-9);
        EXPECT_FALSE(w.EndedBy(2.00349));
        EXPECT_TRUE(w.EndedBy(2.00351));
        for (double t : {2.00351, 2.0036, 2.0041, 100.0}) {
            EXPECT_NEAR(w.Value(t), c.held, 1e-9) << t;
        }
        // The first falling edge through 0 is half a period after the origin;
        // the last one is in the third period, and none comes after the end.
        const auto first = w.NextCrossing(2.0005, 0.0, false);
        ASSERT_TRUE(first);
        // The triangle starts at its low, peaks after 0.5 ms and falls through 0 after 0.75 ms.
        EXPECT_NEAR(*first, c.shape == Wave::Shape::Triangle ? 2.00125 : 2.001, 1e-9);
        const auto last = w.NextCrossing(2.0029, 0.0, false);
        ASSERT_TRUE(last);
        EXPECT_LT(*last, 2.0035);
        // The search starts just past the crossing found, which would otherwise be returned again.
        EXPECT_FALSE(w.NextCrossing(*last + 1e-6, 0.0, false));
        EXPECT_TRUE(endless.NextCrossing(*last + 1e-6, 0.0, false));
    }
}

TEST(PointMaps, SegmentsAndExtensionInBothDirections) {
    PointSet p;
    p.count = 4;
    p.x = {0.0, 100.0, 300.0, 400.0};
    p.y = {0.0, 10.0, 20.0, 40.0};
    EXPECT_DOUBLE_EQ(MapForward(p, 50.0), 5.0);
    EXPECT_DOUBLE_EQ(MapForward(p, 200.0), 15.0);
    // The last slope is 20 per 100, so 100 past the end adds 20 to 40.
    EXPECT_DOUBLE_EQ(MapForward(p, 500.0), 60.0);  // last segment extended
    EXPECT_DOUBLE_EQ(MapForward(p, -100.0), -10.0);
    EXPECT_DOUBLE_EQ(MapInverse(p, 30.0), 350.0);

    PointSet falling;  // a falling line, as the TVCC setting has
    falling.count = 2;
    falling.x = {127.0, 36.0};
    falling.y = {1.26, 4.44};
    // x shrinks as y grows, so the inverse cannot rely on ascending x. 3.3 maps to about 68.6.
    EXPECT_NEAR(MapInverse(falling, 3.3), 127.0 - (3.3 - 1.26) / (4.44 - 1.26) * 91.0, 1e-9);

    PointSet flat;  // points with equal x must not divide by zero
    flat.count = 2;
    flat.x = {5.0, 5.0};
    flat.y = {1.0, 2.0};
    EXPECT_DOUBLE_EQ(MapForward(flat, 7.0), 1.0);
}

}  // namespace
}  // namespace vantrel::sim
