#include "station/memory_store.h"

#include "station/record_store_open.h"

namespace vantrel::station {

std::int64_t MemoryStore::BeginRun(const RunHeader& header) {
    const std::lock_guard lock(mutex_);
    const std::int64_t id = next_++;
    runs_[id].header = header;
    return id;
}

void MemoryStore::AddStep(std::int64_t run, const StepRecord& step) {
    const std::lock_guard lock(mutex_);
    runs_.at(run).steps.push_back(step);
}

void MemoryStore::AddCalibTable(std::int64_t run, const CalibTableRecord& table) {
    const std::lock_guard lock(mutex_);
    runs_.at(run).tables.push_back(table);
}

void MemoryStore::EndRun(std::int64_t run, Outcome result, std::int64_t endedMs) {
    const std::lock_guard lock(mutex_);
    Run& r = runs_.at(run);
    r.result = result;
    r.ended = true;
    r.endedMs = endedMs;
}

bool MemoryStore::HasPassingRun(const std::string& cpuId) {
    const std::lock_guard lock(mutex_);
    for (const auto& [id, r] : runs_) {
        if (r.ended && r.result == Outcome::Pass && r.header.cpuId == cpuId) {
            return true;
        }
    }
    return false;
}

std::map<std::int64_t, MemoryStore::Run> MemoryStore::Runs() const {
    const std::lock_guard lock(mutex_);
    return runs_;
}

}  // namespace vantrel::station
