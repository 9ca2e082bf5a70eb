#include "station/record_store_open.h"

#include "station/memory_store.h"
#include "station/sql_store.h"
#include "station/store_url.h"

namespace vantrel::station {

std::unique_ptr<RecordStore> OpenRecordStore(const std::string& url, const std::string& planPath,
                                             std::string* error) {
    if (url == "memory:") {
        return std::make_unique<MemoryStore>();
    }
    const std::optional<StoreUrl> parsed = ParseStoreUrl(url, planPath, error);
    if (!parsed) {
        return nullptr;
    }
    try {
        return std::make_unique<SqlStore>(*parsed);
    } catch (const StoreError& e) {
        if (error) {
            *error = e.what();
        }
        return nullptr;
    }
}

}  // namespace vantrel::station
