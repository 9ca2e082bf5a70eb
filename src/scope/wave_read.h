// The wave blocks' rows of the read-decoder table.
#pragma once

#include "link/read_decoder.h"
#include "registers/register_map.h"

namespace vantrel::scope {

// Serves both rows below, since the channel follows from the reply's register; false means that no
// sample was stored.
bool DecodeWaveRead(const ReadFrame& reply, ReadTargets& targets);

// The bounds are those WaveChannel accepts for channel 0, so change them together.
inline constexpr ReadDecoder kWaveCh1Read{reg::kWaveCh1, reg::kWaveCh1 + reg::kWaveBlockLast,
                                          reg::kWaveBlockRegisters, &DecodeWaveRead, true};
inline constexpr ReadDecoder kWaveCh2Read{reg::kWaveCh2, reg::kWaveCh2 + reg::kWaveBlockLast,
                                          reg::kWaveBlockRegisters, &DecodeWaveRead, true};

}  // namespace vantrel::scope
