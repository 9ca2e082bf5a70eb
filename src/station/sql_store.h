// The records of a station in a database through Qt SQL: SQLite or
// PostgreSQL, the same tables in both. Every call is one transaction, so a
// station that crashes or loses its cable mid-run leaves a run that reads
// back as interrupted, never half a step. Values only ever reach the
// database bound to prepared statements.
//
// A store is one connection: use it from the thread that opened it (Qt SQL
// ties a connection to its thread). Two stores, in one process or in two,
// may write to one database at once.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "station/station_record.h"
#include "station/store_url.h"

namespace vantrel::station {

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A run as it reads back: what BeginRun was given, its steps in the order
// they were added, and its calibration tables.
struct StoredRun {
    std::int64_t id = 0;
    RunHeader header;
    std::optional<std::int64_t> endedMs;  // empty: the run never ended
    Outcome result = Outcome::Interrupted;
    std::vector<StepRecord> steps;
    std::vector<CalibTableRecord> tables;
};

// Which runs to read: all, those started at or after `sinceMs`, those of
// one unit.
struct RunFilter {
    std::optional<std::int64_t> sinceMs;
    std::string cpuId;
};

// "pass", "fail", "skipped", "interrupted": the words the tables keep.
const char* OutcomeWord(Outcome outcome);
std::optional<Outcome> OutcomeFromWord(const std::string& word);

class SqlStore final : public RecordStore {
  public:
    // Connects, and brings the database's tables up to this program's
    // schema. Throws StoreError when the database cannot be reached or
    // written, or when its schema is newer than this program knows.
    explicit SqlStore(const StoreUrl& url);
    ~SqlStore() override;
    SqlStore(const SqlStore&) = delete;
    SqlStore& operator=(const SqlStore&) = delete;

    std::int64_t BeginRun(const RunHeader& header) override;
    void AddStep(std::int64_t run, const StepRecord& step) override;
    void AddCalibTable(std::int64_t run, const CalibTableRecord& table) override;
    void EndRun(std::int64_t run, Outcome result, std::int64_t endedMs) override;
    bool HasPassingRun(const std::string& cpuId) override;

    // Oldest first; each run whole, read in one transaction.
    std::vector<StoredRun> ReadRuns(const RunFilter& filter);
    int SchemaVersion();
    const StoreUrl& Url() const { return url_; }

  private:
    StoreUrl url_;
    QString connection_;
};

}  // namespace vantrel::station
