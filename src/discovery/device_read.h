// The device record's row of the read-decoder table: scan answers.
#pragma once

#include "link/read_decoder.h"
#include "registers/register_map.h"

namespace vantrel::discovery {

// Records an answer while the device table has room; one beyond it is
// accepted but not kept.
bool DecodeDeviceRead(const ReadFrame& reply, ReadTargets& targets);

inline constexpr ReadDecoder kDeviceRecordRead{reg::kDeviceRecord, reg::kDeviceRecord,
                                               reg::kDeviceRecordCount, &DecodeDeviceRead};

}  // namespace vantrel::discovery
