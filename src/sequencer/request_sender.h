// The request builders as the link uses them: each records the request in
// flight, clears ReplyReceived, builds the frame and hands it to the
// transport. None waits for the reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/at_once_frame.h"
#include "link/link_state.h"

namespace vantrel {

// Where finished frames go: unicast (serial or UDP) or UDP broadcast.
class FrameOutput {
  public:
    virtual ~FrameOutput() = default;
    virtual void SendFrame(const std::uint8_t* bytes, std::size_t length) = 0;
    virtual void BroadcastFrame(const std::uint8_t* bytes, std::size_t length) = 0;
};

class RequestSender {
  public:
    RequestSender(LinkState& state, FrameOutput& output) : s_(state), out_(output) {}

    void SendReadRegisters(std::uint16_t reg, std::uint16_t count);
    void SendWriteRegister(std::uint16_t reg, std::uint16_t value);
    void SendWriteRegisters(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words);
    void SendWriteCoils(std::uint16_t firstCoil, std::uint16_t count, const std::uint16_t* words);
    void BroadcastReadRegisters(const frame::Mac& mac, std::uint16_t reg, std::uint16_t count);
    // 64H; a block above 2032 bytes is not sent and ReplyReceived is kept.
    void SendFileBlock(std::uint32_t totalLength, std::uint32_t offset,
                       std::span<const std::uint8_t> data);
    // 15H through TxBuffer (see BuildWriteFileRecord).
    void SendWriteFileRecord(std::uint8_t lengthByte, std::uint16_t recordNumber,
                             std::uint16_t areaLength, std::span<const std::uint8_t> data);
    // A frame built on the main thread.
    void SendAtOnce(const AtOnceFrame& f);

  private:
    LinkState& s_;
    FrameOutput& out_;
};

}  // namespace vantrel
