// A small test instrument: the samples of its captures and its replies to
// the requests the link sends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/modbus_frame.h"
#include "registers/register_map.h"
#include "scope/wave_buffers.h"
#include "support/frames.h"

namespace vantrel::test {

// Sample i of a channel's capture, as the test instrument produces it:
// distinct for every channel and index, exact in single precision.
inline float SampleValue(int channel, std::size_t index) {
    return static_cast<float>(channel == 0 ? 1 : -1) * static_cast<float>(index % 65536) * 0.25f +
           static_cast<float>(index / 65536);
}

// Data of wave block `block` of `channel`, `registers` registers long.
inline Bytes WaveData(int channel, std::uint16_t block, std::uint16_t registers) {
    Bytes d;
    for (std::size_t i = 0; i < registers / 2u; ++i) {
        PutFloat(d, SampleValue(channel, std::size_t{block} * 256 + i));
    }
    return d;
}

// The replies of a well-behaved instrument to the requests the link sends,
// with the MAC prefix stripped from broadcasts. Empty for requests it does
// not answer.
inline Bytes InstrumentReply(const Bytes& request) {
    const bool broadcast = request.size() >= 14 && request[0] != reg::kSlaveAddress;
    const Bytes f = broadcast ? Bytes(request.begin() + 6, request.end()) : request;
    if (f.size() < 4 || f[0] != reg::kSlaveAddress || !frame::CrcValid(f.data(), f.size())) {
        return {};
    }
    const std::uint16_t r = frame::ReadU16BE(&f[2]);
    switch (f[1]) {
        case reg::kFnReadHolding: {
            const std::uint16_t count = frame::ReadU16BE(&f[4]);
            if (broadcast) {
                return ScanRecord(7);
            }
            if (const int ch = scope::WaveChannel(r); ch >= 0) {
                const std::uint16_t base = ch == 0 ? reg::kWaveCh1 : reg::kWaveCh2;
                return ReadReply(WaveData(ch, static_cast<std::uint16_t>(r - base), count));
            }
            Bytes data(2 * std::size_t{count});
            for (std::size_t i = 0; i < data.size(); ++i) {
                data[i] = static_cast<std::uint8_t>(r + i);
            }
            return ReadReply(data);
        }
        case reg::kFnWriteSingle:
            return f;
        case reg::kFnWriteMultiple:
        case reg::kFnWriteCoils:
            return WithCrc(Bytes(f.begin(), f.begin() + 6));
        case reg::kFnLuaFile:
        case reg::kFnLuaCommand:
        case reg::kFnWriteFileRecord:
            return WithCrc({reg::kSlaveAddress, f[1], 0});
        default:
            return {};
    }
}

}  // namespace vantrel::test
