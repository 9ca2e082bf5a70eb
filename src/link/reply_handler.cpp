#include "link/reply_handler.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include <QCoreApplication>

#include "calib/calib_log.h"
#include "frame/modbus_frame.h"
#include "frame/text_codec.h"
#include "link/read_decoder.h"
#include "registers/register_map.h"

namespace vantrel {
namespace {

using frame::CrcValid;
using frame::ReadU16BE;
using frame::ReadU32BE;

constexpr std::size_t kBroadcastRecord = 53;
constexpr std::size_t kMacPrefix = 6;

// Replies with the exception bit set are 5 bytes long.
int ExceptionRule(const std::uint8_t* p, std::size_t n) {
    if ((p[1] & reg::kFnException) == 0) {
        return 0;
    }
    if (n < 5) {
        return 0;
    }
    return CrcValid(p, 5) ? 5 : -1;
}

// A frame of fixed length `len`. A length beyond the receive buffer can
// never arrive whole: waiting for it would stall the link for good.
int FixedRule(const std::uint8_t* p, std::size_t n, std::size_t len) {
    if (len > kRxBufferSize) {
        return -1;
    }
    if (n >= len) {
        return CrcValid(p, len) ? static_cast<int>(len) : -1;
    }
    return ExceptionRule(p, n);
}

// The write a frame acknowledges: 06H with its register and value, 10H and
// 0FH with their register and count, 65H (a Lua command) with neither.
std::optional<report::WriteAcknowledged> AcknowledgedWrite(const std::uint8_t* f,
                                                           std::size_t length) {
    const std::uint8_t function = f[1];
    switch (function) {
        case reg::kFnWriteSingle:
        case reg::kFnWriteMultiple:
        case reg::kFnWriteCoils:
            if (length < 8) {
                return std::nullopt;
            }
            return report::WriteAcknowledged{function, ReadU16BE(f + 2), ReadU16BE(f + 4)};
        case reg::kFnLuaCommand:
            // Nothing waits for it in the link; a client that sent the
            // command learns here that it arrived.
            return report::WriteAcknowledged{function, 0, 0};
        default:
            return std::nullopt;
    }
}

}  // namespace

int ReplyHandler::NextFrameLength(const std::uint8_t* p, std::size_t n,
                                  std::uint16_t pendingReadCount) {
    if (n < 2) {
        return 0;
    }
    switch (p[1]) {
        case reg::kFnReadCoils:
        case reg::kFnReadDiscrete:
        case reg::kFnReadHolding:
        case reg::kFnReadInput: {
            if (n < 3) {
                return 0;
            }
            const std::size_t dataBytes = 2 * std::size_t{pendingReadCount};
            if (p[1] == reg::kFnReadHolding && dataBytes > 255 && p[2] == (dataBytes & 0xFF) &&
                dataBytes + 5 <= kRxBufferSize) {
                return FixedRule(p, n, dataBytes + 5);
            }
            const std::size_t c = p[2];
            if (n >= c + 5 && CrcValid(p, c + 5)) {
                return static_cast<int>(c + 5);
            }
            if (n >= 8 && CrcValid(p, 8)) {
                return 8;
            }
            // A serial read may end inside a reply: wait for the bytes its
            // byte count still promises.
            if (n < c + 5) {
                return 0;
            }
            return n >= 8 ? -1 : ExceptionRule(p, n);
        }
        case reg::kFnWriteCoil:
        case reg::kFnWriteSingle:
            return FixedRule(p, n, 8);
        case reg::kFnWriteMultiple:
        case reg::kFnWriteCoils: {
            if (n >= 6) {
                const std::size_t c = ReadU16BE(p + 4);
                const std::size_t len = p[1] == reg::kFnWriteMultiple ? 2 * c + 9 : (c + 7) / 8 + 8;
                if (c != 0 && n >= len && CrcValid(p, len)) {
                    return static_cast<int>(len);
                }
            }
            return FixedRule(p, n, 8);
        }
        case reg::kFnSampleInfo:
            return FixedRule(p, n, 19);
        case reg::kFnSampleData: {
            if (n < 9) {
                return 0;
            }
            return FixedRule(p, n, 4 * std::size_t{ReadU16BE(p + 7)} + 11);
        }
        case reg::kFnLuaFile:
        case reg::kFnLuaCommand: {
            if (n >= 5 && CrcValid(p, 5)) {
                return 5;
            }
            std::size_t len = 0;
            if (p[1] == reg::kFnLuaFile) {
                if (n < 14) {
                    return 0;
                }
                len = (ReadU32BE(p + 10) % 65536) + 16;
            } else {
                if (n < 4) {
                    return 0;
                }
                len = std::size_t{ReadU16BE(p + 2)} + 6;
            }
            return FixedRule(p, n, len);
        }
        default:
            return ExceptionRule(p, n);
    }
}

bool ReplyHandler::IsWellFormedReply(const std::uint8_t* f, std::size_t n) {
    if (n < 4 || f[0] != reg::kSlaveAddress) {
        return false;
    }
    switch (f[1]) {
        case reg::kFnReadHolding: {
            // A long read carries only the low 8 bits of its byte count: any
            // count of whole registers that matches them will do.
            const std::size_t dataBytes = n >= 5 ? n - 5 : 0;
            const auto registers =
                static_cast<std::uint16_t>(dataBytes % 2 == 0 ? dataBytes / 2 : 0);
            return NextFrameLength(f, n, registers) == static_cast<int>(n);
        }
        case reg::kFnWriteFileRecord:
        case reg::kFnInstrument66:
        case reg::kFnInstrument67:
            // Their lengths are the instrument's own business.
            return true;
        default:
            return NextFrameLength(f, n, 0) == static_cast<int>(n);
    }
}

bool ReplyHandler::AwaitingLongRead() const {
    const std::size_t dataBytes = 2 * std::size_t{s_.PendingCount};
    return dataBytes > 255 && s_.RxLength >= 3 && s_.RxBuffer[0] == reg::kSlaveAddress &&
           s_.RxBuffer[1] == reg::kFnReadHolding && s_.RxBuffer[2] == (dataBytes & 0xFF);
}

void ReplyHandler::ProcessReceived(Input input) {
    if (s_.RxLength == 0) {
        return;
    }
    const bool datagram = input == Input::Datagram;
    const ExpectedReply& expected = s_.Expected;
    try {
        std::uint8_t* rx = s_.RxBuffer.data();
        // A serial read may end anywhere inside the awaited reply. Its bytes
        // so far are not a frame, whatever their CRC happens to come to: one
        // piece in 65536 passes the check by chance.
        const bool awaitingRest = !datagram && expected.checked && expected.length != 0 &&
                                  s_.RxLength < expected.length &&
                                  MayBecomeExpectedReply(expected, rx, s_.RxLength);
        if (!awaitingRest && CrcValid(rx, s_.RxLength)) {
            wholeBuffer_ = true;
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{wholeBuffer_};
            Take(rx, s_.RxLength);
            s_.RxLength = 0;
            return;
        }
        // Scan answers: MAC-prefixed records back to back, only ever awaited
        // after a broadcast. The start of a long read that is still arriving
        // is not taken for one.
        if (!expected.checked && s_.RxLength >= kBroadcastRecord &&
            CrcValid(rx + kMacPrefix, kBroadcastRecord - kMacPrefix) && !AwaitingLongRead()) {
            TakeBroadcastRecords();
            return;
        }
        if (rx[0] != reg::kSlaveAddress) {
            Discard(input);
            return;
        }
        int r = NextFrameLength(rx, s_.RxLength, s_.PendingCount);
        while (r > 0) {
            Take(rx, static_cast<std::size_t>(r));
            s_.RxLength -= static_cast<std::uint32_t>(r);
            std::memmove(rx, rx + r, s_.RxLength);
            r = s_.RxLength == 0 ? 0 : NextFrameLength(rx, s_.RxLength, s_.PendingCount);
        }
        // What is left waits for the next read only if it can still become
        // the reply in flight. A datagram is never continued: the rest of
        // one is junk, and kept it would swallow every later reply.
        if (r < 0 ||
            (s_.RxLength > 0 && (datagram || !MayBecomeExpectedReply(expected, rx, s_.RxLength)))) {
            Discard(input);
        }
    } catch (const std::exception&) {
        events_.Report(
            report::LogLine{LogTarget::Main, QCoreApplication::translate("Link", "分析数据异常")});
    }
}

void ReplyHandler::Discard(Input input) {
    s_.RxLength = 0;
    // A datagram stands alone: what is dropped of one was never a reply.
    if (input == Input::Pieces) {
        ++s_.StaleReplies;
    }
}

void ReplyHandler::TakeBroadcastRecords() {
    const std::uint8_t* rx = s_.RxBuffer.data();
    const std::size_t records = s_.RxLength / kBroadcastRecord;
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t* f = rx + r * kBroadcastRecord + kMacPrefix;
        constexpr std::size_t len = kBroadcastRecord - kMacPrefix;
        if (!CrcValid(f, len)) {
            continue;
        }
        // Only replies to what a broadcast asks for (a read or a write) come
        // this way; anything else in a record is ignored.
        if (f[1] == reg::kFnReadHolding || f[1] == reg::kFnWriteSingle ||
            f[1] == reg::kFnWriteMultiple) {
            DispatchFrame(f, len);
        }
    }
    s_.RxLength = 0;
}

void ReplyHandler::Take(const std::uint8_t* f, std::size_t length) {
    const std::uint8_t function = f[1];
    // Exception replies and sample frames answer no step; they are handled
    // whenever they come.
    if ((function & reg::kFnException) != 0 || function == reg::kFnSampleData ||
        IsExpectedReply(s_.Expected, f, length)) {
        DispatchFrame(f, length);
        return;
    }
    // A CRC that holds by chance over a length no request can have: junk.
    if (!IsWellFormedReply(f, length)) {
        return;
    }
    // Not the reply in flight: a read reply would be decoded against the
    // wrong register, so it is dropped. An acknowledgement names what it
    // acknowledges and is still reported, but it answers nothing.
    ++s_.StaleReplies;
    ReportAcknowledgement(f, length);
}

void ReplyHandler::DispatchFrame(const std::uint8_t* f, std::size_t length) {
    if (length < 4) {
        return;
    }
    const std::uint8_t function = f[1];
    switch (function) {
        case reg::kFnReadHolding:
            DecodeReadReply(f, length);
            s_.ReplyReceived = true;
            break;
        case reg::kFnWriteSingle:
        case reg::kFnWriteMultiple:
        case reg::kFnWriteCoils:
        case reg::kFnLuaCommand:
        case reg::kFnWriteFileRecord:
        case reg::kFnSampleInfo:
        case reg::kFnLuaFile:
        case reg::kFnInstrument66:
        case reg::kFnInstrument67:
            ReportAcknowledgement(f, length);
            s_.ReplyReceived = true;
            break;
        case reg::kFnSampleData:
            scope::StoreSampleData(f, length, waves_);
            break;
        default:
            if ((function & reg::kFnException) != 0 && length >= 5) {
                events_.Report(report::ExceptionReply{function, f[2]});
                if (auto line = calib::ExceptionLine(function)) {
                    events_.Report(report::LogLine{LogTarget::Calib, std::move(*line)});
                }
            }
            break;
    }
}

ReadTargets ReplyHandler::Targets() {
    return ReadTargets{events_, waves_, devices_};
}

void ReplyHandler::DecodeReadReply(const std::uint8_t* f, std::size_t length) {
    if (length < 5) {
        return;
    }
    const ReadFrame reply{f, length, s_.PendingRegister, s_.PendingCount};
    const std::size_t dataBytes = length - 5;
    const ReadDecoder* decoder = FindReadDecoder(reply.reg);
    if (decoder == nullptr) {
        // No feature decodes this register: passed on as it is.
        if (f[2] == (dataBytes & 0xFF)) {
            events_.Report(
                report::RegistersRead{reply.reg, std::span<const std::uint8_t>(f + 3, dataBytes)});
        }
        return;
    }
    if (!decoder->bulk) {
        ReadTargets targets = Targets();
        if (decoder->decode(reply, targets)) {
            events_.Report(
                report::RegistersRead{reply.reg, std::span<const std::uint8_t>(f + 3, dataBytes)});
        }
        return;
    }
    if (!deferWaves_) {
        ReadTargets targets = Targets();
        decoder->decode(reply, targets);
        return;
    }
    DecodeDeferred();
    deferred_.decoder = decoder;
    deferred_.reg = reply.reg;
    deferred_.count = reply.count;
    if (wholeBuffer_) {
        deferred_.bytes = f;
        deferred_.length = length;
        return;
    }
    // Bytes after it in RxBuffer move to its place before it is decoded.
    deferred_.length = std::min(length, deferred_.frame.size());
    std::memcpy(deferred_.frame.data(), f, deferred_.length);
    deferred_.bytes = deferred_.frame.data();
}

void ReplyHandler::DecodeDeferred() {
    if (deferred_.decoder != nullptr) {
        const ReadDecoder* decoder = std::exchange(deferred_.decoder, nullptr);
        ReadTargets targets = Targets();
        decoder->decode({deferred_.bytes, deferred_.length, deferred_.reg, deferred_.count},
                        targets);
    }
}

void ReplyHandler::ReportAcknowledgement(const std::uint8_t* f, std::size_t length) {
    const auto ack = AcknowledgedWrite(f, length);
    if (!ack) {
        return;
    }
    events_.Report(*ack);
    if (auto line = calib::WriteAckLine(ack->function, ack->reg, ack->value)) {
        events_.Report(report::LogLine{LogTarget::Calib, std::move(*line)});
    }
}

void ReplyHandler::SerialTextEcho() {
    if (s_.EchoLength == 0) {
        return;
    }
    char* text = reinterpret_cast<char*>(s_.EchoBuffer.data());
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < s_.EchoLength; ++i) {
        if (text[i] == '\n') {
            events_.Report(report::SerialLine{FromInstrumentText(text + lineStart, i - lineStart)});
            lineStart = i + 1;
        }
    }
    // A line may arrive over several reads: its start waits for the rest,
    // up to a bound, where it is shown as a line of its own.
    std::size_t tail = s_.EchoLength - lineStart;
    if (tail >= kEchoLineLimit) {
        events_.Report(report::SerialLine{FromInstrumentText(text + lineStart, tail)});
        tail = 0;
    }
    std::memmove(text, text + lineStart, tail);
    s_.EchoLength = static_cast<std::uint32_t>(tail);
}

}  // namespace vantrel
