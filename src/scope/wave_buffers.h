// Sample buffers of the two channels and the decoders that fill them: 03H
// replies to wave-block reads and 61H sample frames the instrument may send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "registers/register_map.h"

namespace vantrel::scope {

struct WaveBuffers {
    // Allocated once at full size; indexes beyond a capture keep older samples.
    std::vector<float> WaveBufferCH1 = std::vector<float>(reg::kWaveBufferSamples);
    std::vector<float> WaveBufferCH2 = std::vector<float>(reg::kWaveBufferSamples);
};

// Channel and block of a wave-block register, or -1 when the register is none.
int WaveChannel(std::uint16_t reg);

// A 03H reply to a read of `pendingCount` registers at wave block `pendingRegister`:
// stores pendingCount / 2 floats from sample 256 * block on. Refuses (false) a
// byte count other than 0 (the low 8 bits of 1024) or a frame too short for
// the floats; never writes beyond the buffers.
bool StoreWaveBlock(const std::uint8_t* frame, std::size_t length, std::uint16_t pendingRegister,
                    std::uint16_t pendingCount, WaveBuffers& buffers);

// A 61H frame: channel, first index (u32), count (u16), then the floats.
bool StoreSampleData(const std::uint8_t* frame, std::size_t length, WaveBuffers& buffers);

}  // namespace vantrel::scope
