// Opening the store a station writes its runs to, from the database URL of
// its command line or settings.
#pragma once

#include <memory>
#include <string>

#include "station/station_record.h"

namespace vantrel::station {

// `url` as ParseStoreUrl reads it: empty for station.sqlite beside
// `planPath`, sqlite:PATH, or postgresql://user[:password]@host[:port]/dbname;
// or memory: for records kept only while the program runs.
// Nothing, and the reason in `error` (never with a password), when the URL
// is malformed or the database cannot be opened or brought up to date.
std::unique_ptr<RecordStore> OpenRecordStore(const std::string& url, const std::string& planPath,
                                             std::string* error);

}  // namespace vantrel::station
