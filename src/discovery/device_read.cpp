#include "discovery/device_read.h"

#include <cstddef>

namespace vantrel::discovery {

bool DecodeDeviceRead(const ReadFrame& reply, ReadTargets& targets) {
    const auto record = DecodeDeviceRecord(reply.frame, reply.length);
    if (!record) {
        return false;
    }
    int& count = targets.deviceCount;
    if (count >= 0 && count < kMaxDevices) {
        targets.devices[static_cast<std::size_t>(count)] = *record;
        targets.events.DeviceFound(*record, count);
        ++count;
    }
    return true;
}

}  // namespace vantrel::discovery
