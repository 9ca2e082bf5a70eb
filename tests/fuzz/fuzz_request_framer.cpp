// libFuzzer target for the simulator's request framer. In either mode the
// stream is pushed in pieces cut anywhere, with quiet-line flushes between
// them. Any bytes: every frame handed on starts with the slave address,
// has a valid CRC and appears in the stream, in order and without overlap.
// Requests of the functions whose length the header fixes, back to back:
// exactly those requests come out, whatever the cuts.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/modbus_frame.h"
#include "fuzz_input.h"
#include "registers/register_map.h"
#include "request_framer.h"

namespace {

using namespace vantrel;
using Bytes = std::vector<std::uint8_t>;

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// A 03H, 06H, 10H, 0FH or 64H request with fuzzer-chosen fields.
Bytes Request(fuzz::Input& in) {
    std::array<std::uint8_t, frame::kMaxFrame> out{};
    // One word per coil byte, as many as a 0FH request may carry.
    std::array<std::uint16_t, frame::kMaxCoilBytes> words{};
    std::array<std::uint8_t, reg::kLuaMaxTextBytes> text{};
    const std::uint8_t kind = in.Byte();
    const std::uint16_t address = in.Word();
    const std::uint16_t count = in.Word();
    const std::size_t filled = std::min<std::size_t>(count, frame::kMaxWriteWords);
    for (std::size_t i = 0; i < std::min<std::size_t>(filled, 4); ++i) {
        words[i] = in.Word();
    }
    in.Copy(text.data(), std::min<std::size_t>(count, 16));
    std::size_t n = 0;
    switch (kind % 5) {
        case 0:
            n = frame::BuildReadRegisters(out.data(), address, count);
            break;
        case 1:
            n = frame::BuildWriteRegister(out.data(), address, count);
            break;
        case 2:
            n = frame::BuildWriteRegisters(out.data(), address, std::span(words).first(filled));
            break;
        case 3: {
            const auto coils = static_cast<std::uint16_t>(count % (8U * frame::kMaxCoilBytes + 1));
            n = frame::BuildWriteCoils(out.data(), address, coils,
                                       std::span(words).first((coils + 7U) / 8U));
            break;
        }
        default:
            n = frame::BuildFileBlock(
                out.data(), 4096, address,
                std::span(text).first(std::min<std::size_t>(count, text.size())));
            break;
    }
    return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const bool requestsOnly = (in.Byte() & 0x01) != 0;
    sim::RequestFramer framer;
    Bytes stream;
    std::vector<Bytes> sent;  // the requests, when only requests are sent
    std::vector<Bytes> got;
    std::size_t searchFrom = 0;
    const auto onFrame = [&](const std::uint8_t* p, std::size_t n) {
        Check(n >= 4 && p[0] == reg::kSlaveAddress && frame::CrcValid(p, n));
        const Bytes f(p, p + n);
        const auto at = std::search(stream.begin() + static_cast<std::ptrdiff_t>(searchFrom),
                                    stream.end(), f.begin(), f.end());
        Check(at != stream.end());
        searchFrom = static_cast<std::size_t>(at - stream.begin()) + n;
        got.push_back(f);
    };

    while (in.Left() > 0) {
        const std::uint8_t control = in.Byte();
        Bytes piece;
        if (requestsOnly || (control & 0x01) != 0) {
            piece = Request(in);
            if (requestsOnly) {
                sent.push_back(piece);
            }
        } else {
            std::size_t n = in.Word() % 4096;
            const std::uint8_t* raw = in.Take(n);
            piece.assign(raw, raw + n);
        }
        stream.insert(stream.end(), piece.begin(), piece.end());
        // Cut the piece in two anywhere, as two serial reads would deliver it.
        const std::size_t cut = piece.empty() ? 0 : in.Word() % (piece.size() + 1);
        framer.Push(piece.data(), cut, onFrame);
        framer.Push(piece.data() + cut, piece.size() - cut, onFrame);
        if (!requestsOnly && (control & 0x02) != 0) {
            framer.Flush(onFrame);
        }
    }
    framer.Flush(onFrame);
    Check(!framer.HasPending());
    Check(!requestsOnly || got == sent);
    return 0;
}
