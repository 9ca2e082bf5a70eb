/*
 * Adds a decoded scan answer to the device table and reports it; false means only that the frame
 * did not decode.
 */
#include "discovery/device_read.h"

namespace vantrel::discovery {

bool DecodeDeviceRead(const ReadFrame& reply, ReadTargets& targets) {
    const auto record = DecodeDeviceRecord(reply.frame, reply.length);
    if (!record) {
        return false;
    }
    // The event needs the index Add returns, so a record without one goes unreported.
    if (const auto index = targets.devices.Add(*record)) {
        targets.events.Report(report::DeviceFound{*record, *index});
    }
    return true;
}

}  // namespace vantrel::discovery
