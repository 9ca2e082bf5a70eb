// The live readings' rows of the read-decoder table.
#pragma once

#include "link/read_decoder.h"
#include "registers/register_map.h"

namespace vantrel::readings {

// Returns false when the frame does not fit the block; targets is then left untouched.
bool DecodeGpioMeterRead(const ReadFrame& reply, ReadTargets& targets);
bool DecodeAdcRead(const ReadFrame& reply, ReadTargets& targets);

// The count is the constant DecodeGpioMeterBlock checks the reply's byte count against, so both
// must change together.
inline constexpr ReadDecoder kGpioMeterRead{reg::kGpioMeterBlock, reg::kGpioMeterBlock,
                                            reg::kGpioMeterCount, &DecodeGpioMeterRead};
inline constexpr ReadDecoder kAdcRead{reg::kAdcBlock, reg::kAdcBlock, reg::kAdcCount,
                                      &DecodeAdcRead};

}  // namespace vantrel::readings
