// The meters over time: every reading of the last hour as it came, and
// before that one mean per minute, for a week. Memory stays bounded whatever
// the rate of the readings.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include <QByteArray>

#include "registers/register_map.h"

namespace vantrel::readings {

using MeterValues = std::array<float, reg::kMeterCount>;

struct MeterPoint {
    std::int64_t msecs = 0;  // since the epoch, UTC
    MeterValues meters{};
};

class MeterHistory {
  public:
    struct Limits {
        std::int64_t fullMs = 3600 * 1000;             // every reading this far back
        std::int64_t bucketMs = 60 * 1000;             // one mean per this, further back
        std::int64_t keptMs = 7 * 24 * 3600 * 1000LL;  // nothing older than this
        std::size_t maxFull = 3600 * 100;              // readings kept whole at most
    };
    MeterHistory() : MeterHistory(Limits{}) {}
    explicit MeterHistory(const Limits& limits) : limits_(limits) {}

    // A reading; readings come in time order (an earlier one is taken as
    // coming at the time of the last).
    void Add(std::int64_t msecs, const MeterValues& meters);

    // The means, oldest first, and after them the readings as they came.
    const std::deque<MeterPoint>& Means() const { return means_; }
    const std::deque<MeterPoint>& Recent() const { return recent_; }
    // The mean of the minute being averaged, between Means() and Recent().
    std::optional<MeterPoint> OpenMean() const;
    // Grows each time a mean is added or dropped: a view showing Means()
    // draws them again.
    std::uint64_t MeansVersion() const { return meansVersion_; }

    // The whole history as a meter log: the "#" header, the columns, the
    // means and then the readings, one row each.
    QByteArray Csv() const;

  private:
    void Flush();
    MeterPoint Mean() const;

    Limits limits_;
    std::deque<MeterPoint> means_;
    std::deque<MeterPoint> recent_;
    // The readings of the minute being averaged.
    std::int64_t bucket_ = -1;
    std::array<double, reg::kMeterCount> sum_{};
    std::int64_t sumMs_ = 0;
    int count_ = 0;
    std::uint64_t meansVersion_ = 0;
};

}  // namespace vantrel::readings
