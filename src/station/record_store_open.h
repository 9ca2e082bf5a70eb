// Opens the store a line's records go to, from the command line's --db.
#pragma once

#include <memory>
#include <string>

#include "station/station_record.h"

namespace vantrel::station {

// `url` empty: the default store beside the plan at `planPath`. Returns
// null with `error` set when the store cannot be opened.
std::unique_ptr<RecordStore> OpenRecordStore(const std::string& url, const std::string& planPath,
                                             std::string* error);

}  // namespace vantrel::station
