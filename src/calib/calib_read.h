// The calibration table's row of the read-decoder table.
#pragma once

#include "link/read_decoder.h"
#include "registers/register_map.h"

namespace vantrel::calib {

bool DecodeCalibRead(const ReadFrame& reply, ReadTargets& targets);

inline constexpr ReadDecoder kCalibTableRead{reg::kCalibTable, reg::kCalibTable, reg::kCalibCount,
                                             &DecodeCalibRead};

}  // namespace vantrel::calib
