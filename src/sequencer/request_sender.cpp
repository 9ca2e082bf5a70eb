/*
 * Turns requests into frames for the transport and notes in the shared LinkState what is in
 * flight. ReplyReceived is cleared before the frame is handed over; clearing it afterwards could
 * wipe out a quick reply. The state holds one request, so each new one overwrites parts of the
 * last, and callers have to wait for a reply, or give up on it, before they send again.
 */
#include "sequencer/request_sender.h"

#include <algorithm>

#include "registers/register_map.h"

namespace vantrel {

void RequestSender::SendReadRegisters(std::uint16_t reg, std::uint16_t count) {
    s_.PendingRegister = reg;
    s_.PendingCount = count;
    s_.ReplyReceived = false;
    // A Modbus RTU read request has a fixed size: address, function, two bytes each for register
    // and count, and a two-byte CRC make 8.
    std::uint8_t f[8];
    out_.SendFrame(f, frame::BuildReadRegisters(f, reg, count));
}

void RequestSender::SendWriteRegister(std::uint16_t reg, std::uint16_t value) {
    s_.PendingRegister = reg;
    // A single write has a value and no count, so PendingCount keeps what an earlier request left
    // there.
    s_.PendingValue = value;
    s_.ReplyReceived = false;
    std::uint8_t f[8];
    out_.SendFrame(f, frame::BuildWriteRegister(f, reg, value));
}

void RequestSender::SendWriteRegisters(std::uint16_t reg, std::uint16_t count,
                                       const std::uint16_t* words) {
    // A longer list is cut, not refused. Cutting first makes the recorded count, the copied words
    // and the frame agree.
    count = std::min(count, frame::kMaxWriteWords);
    s_.PendingRegister = reg;
    s_.PendingCount = count;
    std::copy_n(words, count, s_.PendingWords.begin());
    s_.ReplyReceived = false;
    std::uint8_t f[frame::kMaxFrame];
    out_.SendFrame(f, frame::BuildWriteRegisters(f, reg, {words, count}));
}

void RequestSender::SendWriteCoils(std::uint16_t firstCoil, std::uint16_t count,
                                   const std::uint16_t* words) {
    // The frame carries one data byte per 8 coils and the words come from a
    // 1024-word slot: a larger count would run past both.
    constexpr std::size_t kMaxBytes = std::min(std::size_t{frame::kMaxCoilBytes}, kWordSlots);
    // Limited in coils, 8 per byte. The product is at most 8 * 1024 = 8192, so the cast back to 16
    // bits loses nothing.
    count = static_cast<std::uint16_t>(std::min(std::size_t{count}, 8 * kMaxBytes));
    const std::size_t n = (std::size_t{count} + 7) / 8;
    s_.PendingRegister = firstCoil;
    s_.PendingCount = count;
    // Copies n words, not count: each word carries one data byte, so 10 coils take 2 words.
    std::copy_n(words, n, s_.PendingWords.begin());
    s_.ReplyReceived = false;
    std::uint8_t f[frame::kMaxFrame];
    out_.SendFrame(f, frame::BuildWriteCoils(f, firstCoil, count, {words, n}));
}

void RequestSender::BroadcastReadRegisters(const frame::Mac& mac, std::uint16_t reg,
                                           std::uint16_t count) {
    s_.PendingRegister = reg;
    s_.PendingCount = count;
    s_.ReplyReceived = false;
    // The 8 bytes of a plain read request behind six leading ones, which also moves the function
    // code from byte 1 to byte 7.
    std::uint8_t f[14];
    out_.BroadcastFrame(f, frame::BuildBroadcastRead(f, mac, reg, count));
}

void RequestSender::SendFileBlock(std::uint32_t totalLength, std::uint32_t offset,
                                  std::span<const std::uint8_t> data) {
    // The caller is not told, so it must keep its blocks within the limit; otherwise it waits for
    // a reply to nothing.
    if (data.size() > frame::kMaxTextBytes) {
        return;
    }
    s_.ReplyReceived = false;
    // File frames are built in the shared TxBuffer instead of on the stack; the next file request
    // overwrites them.
    s_.TxLength = static_cast<std::uint16_t>(
        frame::BuildFileBlock(s_.TxBuffer.data(), totalLength, offset, data));
    out_.SendFrame(s_.TxBuffer.data(), s_.TxLength);
}

void RequestSender::SendWriteFileRecord(std::uint8_t lengthByte, std::uint16_t recordNumber,
                                        std::uint16_t areaLength,
                                        std::span<const std::uint8_t> data) {
    // Only the area length is limited here. lengthByte and data reach the builder as given.
    areaLength = std::min(areaLength, frame::kMaxRecordArea);
    s_.ReplyReceived = false;
    s_.TxLength = static_cast<std::uint16_t>(frame::BuildWriteFileRecord(
        s_.TxBuffer.data(), lengthByte, recordNumber, areaLength, data));
    out_.SendFrame(s_.TxBuffer.data(), s_.TxLength);
}

void RequestSender::SendAtOnce(const AtOnceFrame& f) {
    if (f.recordsInFlight) {
        // As the builder of its function would: 06H records the value, the
        // others the count.
        const std::uint8_t function = f.bytes[f.broadcast ? 7 : 1];
        s_.PendingRegister = f.reg;
        if (function == reg::kFnWriteSingle) {
            s_.PendingValue = f.value;
        } else {
            s_.PendingCount = f.count;
        }
    }
    // Cleared for every frame, even one that records nothing. A step waiting for its own reply
    // would lose it here, so such a frame belongs at one of the sequencer's quiet points.
    s_.ReplyReceived = false;
    if (f.broadcast) {
        out_.BroadcastFrame(f.bytes.data(), f.length);
    } else {
        out_.SendFrame(f.bytes.data(), f.length);
    }
}

}  // namespace vantrel
