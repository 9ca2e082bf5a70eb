// libFuzzer target for the frame splitter and the decoders: random bytes in
// random pieces, as serial reads or datagrams deliver them, with a random
// request in flight that may change between pieces (late replies). Control
// bits let the fuzzer give a piece, the whole buffer or scan records a valid
// CRC, so that it gets past the checks to the decoders. Every piece is also
// dispatched from an exact-size copy, so that the address sanitizer sees any
// read beyond a frame.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "link/expected_reply.h"
#include "link/link_events.h"
#include "link/link_state.h"
#include "link/modbus_frame.h"
#include "link/reply_handler.h"
#include "registers/register_map.h"
#include "scope/wave_buffers.h"

namespace {

using namespace vantrel;

constexpr std::size_t kMaxPiece = 2048;  // the most one serial read delivers
constexpr std::size_t kRecord = 53;      // MAC prefix + 47-byte scan reply

// Reads every byte the decoders hand on, so that stray spans are caught.
class TouchingEvents final : public LinkEvents {
  public:
    void RegistersRead(std::uint16_t, std::span<const std::uint8_t> data) override {
        for (const std::uint8_t b : data) {
            sum_ += b;
        }
    }

  private:
    unsigned sum_ = 0;
};

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    std::size_t Left() const { return n_; }
    std::uint8_t Byte() {
        if (n_ == 0) {
            return 0;
        }
        --n_;
        return *p_++;
    }
    std::uint16_t Word() {
        const std::uint8_t high = Byte();
        return static_cast<std::uint16_t>((high << 8) | Byte());
    }
    std::size_t Take(std::uint8_t* out, std::size_t n) {
        n = std::min(n, n_);
        std::copy_n(p_, n, out);
        p_ += n;
        n_ -= n;
        return n;
    }

  private:
    const std::uint8_t* p_;
    std::size_t n_;
};

// Mostly the requests the link makes, sometimes any register and count.
void PickRequest(Input& in, LinkState& s) {
    constexpr std::uint16_t kRegisters[] = {
        reg::kGpioMeterBlock, reg::kAdcBlock,    reg::kCalibTable,
        reg::kDeviceRecord,   reg::kWaveCh1,     reg::kWaveCh1 + reg::kWaveBlockLast,
        reg::kWaveCh2,        reg::kWaveCh2 + 1, reg::kSampleDepth};
    constexpr std::uint16_t kCounts[] = {24, 18, 232, 21, 512, 1000, 0, 1, 8190, 65535};
    const std::uint8_t r = in.Byte();
    s.PendingRegister = (r & 0x80) != 0 ? in.Word() : kRegisters[r % std::size(kRegisters)];
    const std::uint8_t c = in.Byte();
    s.PendingCount = (c & 0x80) != 0 ? in.Word() : kCounts[c % std::size(kCounts)];
    // As the link sends it: the reply is checked against the request, or
    // (a broadcast, nothing sent yet) anything is taken.
    s.Expected = ExpectedReply{};
    if ((c & 0x40) != 0) {
        std::uint8_t request[8];
        s.Expected = ExpectReplyTo(
            request, frame::BuildReadRegisters(request, s.PendingRegister, s.PendingCount), false);
    } else if ((r & 0x40) != 0) {
        std::uint8_t request[8];
        s.Expected = ExpectReplyTo(
            request, frame::BuildWriteRegister(request, s.PendingRegister, s.PendingCount), false);
    }
}

void Append(std::uint32_t& length, std::uint8_t* buffer, const std::uint8_t* bytes, std::size_t n) {
    const std::size_t take = std::min(n, kRxBufferSize - length);
    std::copy_n(bytes, take, buffer + length);
    length += static_cast<std::uint32_t>(take);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Allocated once: 2 MiB of samples and 34 KiB of link state.
    static auto* waves = new scope::WaveBuffers;
    static auto* state = new LinkState;
    static auto* events = new TouchingEvents;
    *state = LinkState{};
    ReplyHandler handler(*state, *waves, *events);

    Input in(data, size);
    PickRequest(in, *state);
    std::array<std::uint8_t, kMaxPiece + 2> piece{};
    while (in.Left() > 0) {
        const std::uint8_t control = in.Byte();
        if ((control & 0x01) != 0) {
            PickRequest(in, *state);
        }
        std::size_t n = in.Take(piece.data(), in.Word() % (kMaxPiece + 1));
        if ((control & 0x02) != 0 && n >= 1) {
            frame::AppendCrc(piece.data(), n);
            n += 2;
        }
        if ((control & 0x04) != 0) {
            for (std::size_t r = 0; (r + 1) * kRecord <= n; ++r) {
                frame::AppendCrc(piece.data() + r * kRecord + 6, kRecord - 8);
            }
        }

        const std::vector<std::uint8_t> exact(piece.begin(), piece.begin() + n);
        ReplyHandler::NextFrameLength(exact.data(), exact.size(), state->PendingCount);
        if ((control & 0x08) != 0) {
            handler.DispatchFrame(exact.data(), exact.size());
        }

        if ((control & 0x10) != 0) {
            Append(state->EchoLength, state->EchoBuffer.data(), piece.data(), n);
            handler.SerialTextEcho();
            continue;
        }
        Append(state->RxLength, state->RxBuffer.data(), piece.data(), n);
        if ((control & 0x20) != 0 && state->RxLength >= 1 && state->RxLength + 2 <= kRxBufferSize) {
            frame::AppendCrc(state->RxBuffer.data(), state->RxLength);
            state->RxLength += 2;
        }
        const bool datagram = (control & 0x40) != 0;
        handler.ProcessReceived(datagram ? ReplyHandler::Input::Datagram
                                         : ReplyHandler::Input::Pieces);
        if (datagram) {
            state->RxLength = 0;
        }
        if (state->RxLength > kRxBufferSize || handler.DeviceCount > discovery::kMaxDevices) {
            __builtin_trap();
        }
    }
    return 0;
}
