// One row of the read-decoder table. A 03H reply does not name its register,
// so it is decoded by the row whose register range holds the start register
// of the request in flight. Each feature folder exports its rows; the table
// that gathers them is link/read_decoders.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "discovery/scan_table.h"
#include "reports/link_events.h"
#include "scope/wave_buffers.h"

namespace vantrel {

// A 03H reply and the read it answers.
struct ReadFrame {
    const std::uint8_t* frame = nullptr;
    std::size_t length = 0;
    std::uint16_t reg = 0;    // start register of the request in flight
    std::uint16_t count = 0;  // registers it asked for
};

// What a decoder may update.
struct ReadTargets {
    LinkEvents& events;
    scope::WaveBuffers& waves;
    discovery::ScanTable& devices;
};

struct ReadDecoder {
    std::uint16_t first = 0;  // register range the row decodes
    std::uint16_t last = 0;
    std::uint16_t words = 0;  // registers the program reads there
    // Decodes and reports; false when the reply fails the row's check.
    bool (*decode)(const ReadFrame& reply, ReadTargets& targets) = nullptr;
    // Bulk samples reach their readers through the capture hand-over rather
    // than as a RegistersRead report, and may be decoded while the next
    // request is on its way.
    bool bulk = false;
};

// Every row, and the row for `reg` (null when no feature decodes it).
std::span<const ReadDecoder> ReadDecoders();
const ReadDecoder* FindReadDecoder(std::uint16_t reg);

}  // namespace vantrel
