// Runs whose content follows from their station and number: written by the
// station_writer processes, checked by the tests that read them back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "station/sql_store.h"

inline constexpr int kNumberedSteps = 3;

inline std::string NumberedCpuId(const std::string& station, int i) {
    return station + "-" + std::to_string(i);
}

inline void WriteNumberedRun(vantrel::station::RecordStore& store, const std::string& station,
                             int i) {
    using namespace vantrel::station;
    RunHeader h;
    h.cpuId = NumberedCpuId(station, i);
    h.station = station;
    h.startedMs = 1'700'000'000'000 + i;
    const std::int64_t run = store.BeginRun(h);
    for (int s = 0; s < kNumberedSteps; ++s) {
        StepRecord step;
        step.index = s;
        step.name = station + " step " + std::to_string(s);
        step.kind = "check";
        step.result = Outcome::Pass;
        step.measurements.push_back({"value", i * 10.0 + s, 0.0, 1e9, "V", {}, {}, Outcome::Pass});
        store.AddStep(run, step);
    }
    store.EndRun(run, i % 2 == 0 ? Outcome::Pass : Outcome::Fail, h.startedMs + 1);
}

// Every run of `station` there exactly once, each whole and its own.
inline void ExpectNumberedRuns(const std::vector<vantrel::station::StoredRun>& all,
                               const std::string& station, int count) {
    using namespace vantrel::station;
    std::vector<int> seen(static_cast<std::size_t>(count), 0);
    for (const StoredRun& r : all) {
        if (r.header.station != station) {
            continue;
        }
        const int i = static_cast<int>(r.header.startedMs - 1'700'000'000'000);
        ASSERT_GE(i, 0);
        ASSERT_LT(i, count);
        ++seen[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.header.cpuId, NumberedCpuId(station, i));
        EXPECT_EQ(r.result, i % 2 == 0 ? Outcome::Pass : Outcome::Fail);
        ASSERT_EQ(r.steps.size(), std::size_t{kNumberedSteps}) << r.header.cpuId;
        for (int s = 0; s < kNumberedSteps; ++s) {
            const StepRecord& step = r.steps[static_cast<std::size_t>(s)];
            EXPECT_EQ(step.name, station + " step " + std::to_string(s));
            ASSERT_EQ(step.measurements.size(), 1U);
            EXPECT_EQ(step.measurements[0].value, i * 10.0 + s);
        }
    }
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], 1) << station << " run " << i;
    }
}
