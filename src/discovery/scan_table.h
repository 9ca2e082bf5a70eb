// The device scan's answers in the order they came (DeviceTable and
// DeviceCount). Emptied when a scan starts; the scan's row of the
// read-decoder table fills it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "discovery/device_record.h"

namespace vantrel::discovery {

class ScanTable {
  public:
    void Clear() { count_ = 0; }
    int Count() const { return count_; }
    // 0 <= index < Count().
    const DeviceRecord& operator[](int index) const {
        return records_[static_cast<std::size_t>(index)];
    }
    // The index `record` is kept at; nullopt once the table is full, as an
    // answer beyond it is accepted but not kept.
    std::optional<int> Add(const DeviceRecord& record) {
        if (count_ >= kMaxDevices) {
            return std::nullopt;
        }
        records_[static_cast<std::size_t>(count_)] = record;
        return count_++;
    }

  private:
    std::array<DeviceRecord, kMaxDevices> records_{};
    int count_ = 0;
};

}  // namespace vantrel::discovery
