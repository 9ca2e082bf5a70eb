// A RecordStore that keeps everything in memory, for the tests and for a
// station that keeps no database ("memory:" as --db).
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "station/station_record.h"

namespace vantrel::station {

class MemoryStore final : public RecordStore {
  public:
    struct Run {
        RunHeader header;
        std::vector<StepRecord> steps;
        std::vector<CalibTableRecord> tables;
        Outcome result = Outcome::Interrupted;  // until EndRun
        bool ended = false;
        std::int64_t endedMs = 0;
    };

    std::int64_t BeginRun(const RunHeader& header) override;
    void AddStep(std::int64_t run, const StepRecord& step) override;
    void AddCalibTable(std::int64_t run, const CalibTableRecord& table) override;
    void EndRun(std::int64_t run, Outcome result, std::int64_t endedMs) override;
    bool HasPassingRun(const std::string& cpuId) override;

    // A copy, as the runs stand now.
    std::map<std::int64_t, Run> Runs() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::int64_t, Run> runs_;
    std::int64_t next_ = 1;
};

}  // namespace vantrel::station
