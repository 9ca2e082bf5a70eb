/*
 * Keeps readings in two stages: new ones enter recent_, and those too old or too many move from
 * its front into running sums for one time bucket. When a reading of another bucket arrives there,
 * the sums become a point in means_, which is trimmed by age in turn. Csv writes the stages in
 * that order, so its rows run from oldest to newest.
 */
#include "readings/meter_history.h"

#include <QDateTime>
#include <QStringList>

#include "readings/meter_log.h"

namespace vantrel::readings {

void MeterHistory::Add(std::int64_t msecs, const MeterValues& meters) {
    if (!recent_.empty() && msecs < recent_.back().msecs) {
        msecs = recent_.back().msecs;
    }
    recent_.push_back({msecs, meters});
    // Readings past the whole-reading span (or beyond the count, at a rate
    // faster than planned) go into the mean of their minute.
    while (recent_.front().msecs < msecs - limits_.fullMs || recent_.size() > limits_.maxFull) {
        // A reference into the deque, so pop_front must come after its last use.
        const MeterPoint& old = recent_.front();
        const std::int64_t bucket = old.msecs / limits_.bucketMs;
        // Flush must run before bucket_ changes, because Mean places the finished point by the old
        // bucket_.
        if (bucket != bucket_) {
            Flush();
            bucket_ = bucket;
        }
        for (std::size_t i = 0; i < sum_.size(); ++i) {
            sum_[i] += old.meters[i];
        }
        // Only the offset within the bucket is summed: with 60000 ms buckets, readings at 125000
        // and 155000 add 5000 and 35000, and the mean lands at 120000 + 20000 = 140000.
        sumMs_ += old.msecs - bucket * limits_.bucketMs;
        ++count_;
        recent_.pop_front();
    }
    while (!means_.empty() && means_.front().msecs < msecs - limits_.keptMs) {
        means_.pop_front();
        ++meansVersion_;
    }
}

MeterPoint MeterHistory::Mean() const {
    MeterPoint mean;
    // Needs count_ above 0, since this is an integer division; OpenMean and Flush both check it
    // first.
    mean.msecs = bucket_ * limits_.bucketMs + sumMs_ / count_;
    for (std::size_t i = 0; i < sum_.size(); ++i) {
        mean.meters[i] = static_cast<float>(sum_[i] / count_);
    }
    return mean;
}

std::optional<MeterPoint> MeterHistory::OpenMean() const {
    return count_ > 0 ? std::optional<MeterPoint>(Mean()) : std::nullopt;
}

void MeterHistory::Flush() {
    if (count_ == 0) {
        return;
    }
    means_.push_back(Mean());
    ++meansVersion_;
    sum_.fill(0);
    sumMs_ = 0;
    count_ = 0;
}

QByteArray MeterHistory::Csv() const {
    QByteArray out = MeterLogHeader(
        {QStringLiteral("history: every reading of the last %1 s, before that one mean per %2 s")
             .arg(limits_.fullMs / 1000)
             .arg(limits_.bucketMs / 1000)});
    out += MeterLogColumns() + '\n';
    const auto row = [&out](const MeterPoint& p) {
        out += MeterLogRow(QDateTime::fromMSecsSinceEpoch(p.msecs, Qt::UTC), p.meters);
    };
    for (const MeterPoint& p : means_) {
        row(p);
    }
    if (const auto open = OpenMean()) {
        row(*open);
    }
    for (const MeterPoint& p : recent_) {
        row(p);
    }
    return out;
}

}  // namespace vantrel::readings
