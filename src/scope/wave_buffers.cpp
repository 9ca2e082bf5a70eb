/*
 * Decodes two kinds of instrument frames into the channel buffers. Both entry points check channel
 * and length first, then leave the payload to StoreFloats, which swaps the big-endian floats and
 * clips at the buffer's end. A block reply does not say where its samples belong, so the register
 * and count of the pending read decide it; a sample frame names its own channel, start and count.
 */
#include "scope/wave_buffers.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "frame/modbus_frame.h"

namespace vantrel::scope {
namespace {

void StoreFloats(const std::uint8_t* data, std::size_t first, std::size_t count,
                 std::vector<float>& target) {
    // Straight-line byte swaps the compiler can keep in registers: this runs
    // for every sample of every capture. NaN patterns read as 0, as in
    // frame::ReadFloatBE.
    const std::size_t end = std::min(first + count, target.size());
    float* out = target.data();
    for (std::size_t i = first; i < end; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, data + 4 * (i - first), sizeof bits);
        bits = __builtin_bswap32(bits);
        const float f = std::bit_cast<float>(bits);
        // Only NaN differs from itself, so infinities pass through; compiler options that assume
        // finite math would drop this test.
        out[i] = f == f ? f : 0.0f;
    }
}

}  // namespace

int WaveChannel(std::uint16_t reg) {
    if (reg >= reg::kWaveCh1 && reg <= reg::kWaveCh1 + reg::kWaveBlockLast) {
        return 0;
    }
    if (reg >= reg::kWaveCh2 && reg <= reg::kWaveCh2 + reg::kWaveBlockLast) {
        return 1;
    }
    return -1;
}

bool StoreWaveBlock(const std::uint8_t* frame, std::size_t length, std::uint16_t pendingRegister,
                    std::uint16_t pendingCount, WaveBuffers& buffers) {
    const int channel = WaveChannel(pendingRegister);
    if (channel < 0 || length < 5 || frame[2] != 0) {
        return false;
    }
    const std::size_t floats = pendingCount / 2;
    // Three bytes precede the floats and two follow: 512 registers are 256 floats, so 1029 bytes.
    if (length < 5 + 4 * floats) {
        return false;
    }
    const std::uint16_t base = channel == 0 ? reg::kWaveCh1 : reg::kWaveCh2;
    const std::size_t first =
        static_cast<std::size_t>(pendingRegister - base) * reg::kWaveBlockSamples;
    StoreFloats(frame + 3, first, floats,
                channel == 0 ? buffers.WaveBufferCH1 : buffers.WaveBufferCH2);
    return true;
}

bool StoreSampleData(const std::uint8_t* frame, std::size_t length, WaveBuffers& buffers) {
    if (length < 11) {
        return false;
    }
    const std::uint8_t channel = frame[2];
    const std::size_t first = frame::ReadU32BE(frame + 3);
    const std::size_t count = frame::ReadU16BE(frame + 7);
    // Nine bytes before the floats, two after: a count of 10 needs 51.
    if (channel > 1 || length < 11 + 4 * count) {
        return false;
    }
    StoreFloats(frame + 9, first, count,
                channel == 0 ? buffers.WaveBufferCH1 : buffers.WaveBufferCH2);
    return true;
}

}  // namespace vantrel::scope
