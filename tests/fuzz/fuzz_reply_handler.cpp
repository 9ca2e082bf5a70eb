// libFuzzer target for the frame splitter and the decoders: random bytes in
// random pieces, as serial reads or datagrams deliver them, with a random
// request of any function in flight that may change between pieces (late
// replies), wave blocks decoded at once or deferred. Control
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

#include "frame/expected_reply.h"
#include "frame/modbus_frame.h"
#include "fuzz_input.h"
#include "link/link_state.h"
#include "link/reply_handler.h"
#include "registers/register_map.h"
#include "reports/link_events.h"
#include "scope/wave_buffers.h"

namespace {

using namespace vantrel;

constexpr std::size_t kMaxPiece = 2048;  // the most one serial read delivers
constexpr std::size_t kRecord = 53;      // MAC prefix + 47-byte scan reply

// Reads every byte the decoders hand on, so that stray spans are caught.
class TouchingEvents final : public LinkEvents {
  public:
    void Report(const LinkReport& report) override {
        TakeReport(report, [this](const report::RegistersRead& r) {
            for (const std::uint8_t b : r.data) {
                sum_ += b;
            }
        });
    }

  private:
    unsigned sum_ = 0;
};

// The request in flight, as the link sends it: mostly the registers and
// counts the program reads, sometimes any; of every function the program
// sends, or a broadcast or nothing sent yet (then any reply is taken).
void PickRequest(fuzz::Input& in, LinkState& s) {
    constexpr std::uint16_t kRegisters[] = {
        reg::kGpioMeterBlock, reg::kAdcBlock,    reg::kCalibTable,
        reg::kDeviceRecord,   reg::kWaveCh1,     reg::kWaveCh1 + reg::kWaveBlockLast,
        reg::kWaveCh2,        reg::kWaveCh2 + 1, reg::kSampleDepth};
    constexpr std::uint16_t kCounts[] = {24, 18, 232, 21, 512, 1000, 0, 1, 8190, 65535};
    const std::uint8_t r = in.Byte();
    s.PendingRegister = (r & 0x80) != 0 ? in.Word() : kRegisters[r % std::size(kRegisters)];
    const std::uint8_t c = in.Byte();
    s.PendingCount = (c & 0x80) != 0 ? in.Word() : kCounts[c % std::size(kCounts)];

    std::array<std::uint8_t, frame::kMaxFrame> request{};
    const std::array<std::uint16_t, frame::kMaxWriteWords> words{};
    const std::array<std::uint8_t, reg::kLuaMaxTextBytes> text{};
    const std::uint16_t wordCount = std::min(s.PendingCount, frame::kMaxWriteWords);
    const std::uint16_t coilCount = std::min<std::uint16_t>(s.PendingCount, 8 * 1000);
    const std::size_t textLength = std::min<std::size_t>(s.PendingCount, text.size());
    constexpr frame::Mac kMac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::size_t length = 0;
    bool broadcast = false;
    switch (in.Byte() % 9) {
        case 0:
            length = frame::BuildReadRegisters(request.data(), s.PendingRegister, s.PendingCount);
            break;
        case 1:
            length = frame::BuildWriteRegister(request.data(), s.PendingRegister, s.PendingCount);
            break;
        case 2:
            length = frame::BuildWriteRegisters(request.data(), s.PendingRegister,
                                                std::span(words).first(wordCount));
            break;
        case 3:
            length = frame::BuildWriteCoils(request.data(), s.PendingRegister, coilCount,
                                            std::span(words).first((coilCount + 7U) / 8U));
            break;
        case 4:
            length = frame::BuildWriteFileRecord(request.data(), 0x0C, s.PendingRegister, 512,
                                                 std::span(text).first(512));
            break;
        case 5:
            length = frame::BuildFileBlock(request.data(), 4096, s.PendingRegister,
                                           std::span(text).first(textLength));
            break;
        case 6:
            length = frame::BuildLuaCommand(request.data(), std::span(text).first(textLength));
            break;
        case 7:
            length =
                frame::BuildBroadcastRead(request.data(), kMac, s.PendingRegister, s.PendingCount);
            broadcast = true;
            break;
        default:
            break;  // nothing sent yet
    }
    s.Expected = ExpectReplyTo(request.data(), length, broadcast);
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
    discovery::ScanTable devices;
    ReplyHandler handler(*state, *waves, devices, *events);

    fuzz::Input in(data, size);
    // As the communication loop runs it: wave blocks decoded late, while the
    // next request is on its way.
    handler.DeferWaveBlocks((in.Byte() & 0x01) != 0);
    PickRequest(in, *state);
    std::array<std::uint8_t, kMaxPiece + 2> piece{};
    while (in.Left() > 0) {
        const std::uint8_t control = in.Byte();
        if ((control & 0x01) != 0) {
            PickRequest(in, *state);
        }
        std::size_t n = in.Copy(piece.data(), in.Word() % (kMaxPiece + 1));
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
        if ((control & 0x80) != 0) {
            handler.DecodeDeferred();
        }
        if (state->RxLength > kRxBufferSize || handler.Devices().Count() > discovery::kMaxDevices) {
            __builtin_trap();
        }
    }
    return 0;
}
