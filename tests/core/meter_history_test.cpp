// The meter history: the last hour whole, older readings as means of their
// minute, nothing older than the week, bounded whatever the rate; its CSV is
// a meter log.
#include <gtest/gtest.h>

#include "readings/meter_history.h"
#include "readings/meter_log.h"

namespace vantrel::readings {
namespace {

constexpr std::int64_t kStart = 1'800'000'000'000;  // on a whole minute
constexpr std::int64_t kMinute = 60'000;

MeterValues Values(float v) {
    MeterValues m;
    m.fill(v);
    m[7] = -v;
    return m;
}

TEST(MeterHistory, TwoHoursAtTenReadingsASecond) {
    MeterHistory h;
    // Each reading carries its minute's number: a minute's mean is it exactly.
    const std::int64_t readings = 2 * 3600 * 10;
    for (std::int64_t i = 0; i < readings; ++i) {
        const std::int64_t t = kStart + i * 100;
        h.Add(t, Values(static_cast<float>((t - kStart) / kMinute)));
    }
    const std::int64_t last = kStart + (readings - 1) * 100;
    ASSERT_FALSE(h.Recent().empty());
    EXPECT_EQ(h.Recent().front().msecs, last - 3600 * 1000);
    EXPECT_EQ(h.Recent().size(), std::size_t{36001});
    ASSERT_EQ(h.Means().size(), std::size_t{59});  // the 60th minute is still open
    for (std::size_t m = 0; m < h.Means().size(); ++m) {
        const MeterPoint& p = h.Means()[m];
        EXPECT_EQ(p.meters[0], static_cast<float>(m));
        EXPECT_EQ(p.meters[7], -static_cast<float>(m));
        EXPECT_EQ(p.msecs, kStart + static_cast<std::int64_t>(m) * kMinute + 29'950);  // its mid
    }
    const auto open = h.OpenMean();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->meters[0], 59.0F);
    EXPECT_LT(open->msecs, h.Recent().front().msecs);
}

TEST(MeterHistory, KeepsAWeekOfMeansAndABoundedNumberOfReadings) {
    MeterHistory::Limits limits;
    limits.maxFull = 100;
    limits.fullMs = limits.keptMs;  // only the count bounds the readings
    MeterHistory h(limits);
    // One reading a minute for eight days: all but the last 100 go into means.
    const std::int64_t days = 8;
    for (std::int64_t i = 0; i < days * 24 * 60; ++i) {
        h.Add(kStart + i * kMinute, Values(1.0F));
    }
    EXPECT_EQ(h.Recent().size(), std::size_t{100});
    const std::int64_t last = kStart + (days * 24 * 60 - 1) * kMinute;
    EXPECT_GE(h.Means().front().msecs, last - limits.keptMs);
    EXPECT_LE(h.Means().size(), std::size_t{7 * 24 * 60});
    EXPECT_GT(h.Means().size(), std::size_t{7 * 24 * 60 - 100 - 2});
    // A reading out of order is taken at the time of the last one.
    h.Add(kStart, Values(2.0F));
    EXPECT_EQ(h.Recent().back().msecs, last);
}

TEST(MeterHistory, CsvIsAMeterLogOfMeansThenReadings) {
    MeterHistory::Limits limits;
    limits.fullMs = 2 * kMinute;
    MeterHistory h(limits);
    for (int i = 0; i <= 4; ++i) {
        h.Add(kStart + i * kMinute, Values(0.5F * static_cast<float>(i)));
    }
    const QList<QByteArray> lines = h.Csv().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QByteArray("# format: vantrel-meters 1"));
    EXPECT_EQ(lines[3], MeterLogColumns());
    EXPECT_EQ(lines[3].count(','), 8);
    // Minutes 0 and 1 are means (one reading each), then 2, 3 and 4 as they came.
    EXPECT_EQ(lines[4], QByteArray("2027-01-15T08:00:00.000Z,0,0,0,0,0,0,0,0"));  // a mean
    EXPECT_EQ(lines[5], QByteArray("2027-01-15T08:01:00.000Z,0.5,0.5,0.5,0.5,0.5,0.5,0.5,-0.5"));
    EXPECT_EQ(lines[8], QByteArray("2027-01-15T08:04:00.000Z,2,2,2,2,2,2,2,-2"));
    EXPECT_EQ(lines.size(), 10);  // and the end of the last line
}

}  // namespace
}  // namespace vantrel::readings
