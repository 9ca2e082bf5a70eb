// Finds complete, CRC-valid frames in the received bytes (whole, in pieces or
// several at once), hands each to its decoder and raises ReplyReceived.
// A 03H reply does not name its register, so it is decoded against the
// request in flight.
#pragma once

#include <cstddef>
#include <cstdint>

#include "discovery/scan_table.h"
#include "link/link_state.h"
#include "link/read_decoder.h"
#include "reports/link_events.h"
#include "scope/wave_buffers.h"

namespace vantrel {

class ReplyHandler {
  public:
    // `waves` and `devices` are what the read decoders fill.
    ReplyHandler(LinkState& state, scope::WaveBuffers& waves, discovery::ScanTable& devices,
                 LinkEvents& events)
        : s_(state), waves_(waves), devices_(devices), events_(events) {}

    // Where the bytes in RxBuffer came from: serial reads, which may end
    // anywhere inside a frame, or one datagram, which is whole or junk.
    enum class Input { Pieces, Datagram };
    // Consumes RxBuffer. Only the reply to the request in flight completes
    // a step; any other reply is counted in StaleReplies. A datagram that
    // is no reply at all (junk) is dropped without being counted; serial
    // bytes that are dropped are counted, as they may be the start of a late
    // reply that cannot be told from junk before it is whole.
    void ProcessReceived(Input input = Input::Pieces);
    // Turns the serial text in EchoBuffer into lines; an unfinished line
    // stays in EchoBuffer for the next read, up to kEchoLineLimit bytes.
    void SerialTextEcho();
    static constexpr std::size_t kEchoLineLimit = 4096;

    // Length of the first complete frame (> 0), 0 while it is incomplete, -1
    // when the bytes cannot be a valid frame. A 03H reply longer than 255 data
    // bytes carries only the low 8 bits of its byte count; its length is then
    // taken from the read in flight (`pendingReadCount` registers), so that
    // it is reassembled from any number of pieces.
    static int NextFrameLength(const std::uint8_t* p, std::size_t n,
                               std::uint16_t pendingReadCount);
    // True when the `n` bytes at `f`, a CRC-valid frame, are a reply of the
    // instrument: its address, and a length that its function and byte
    // count allow, so some request could have asked for it. Anything else
    // is junk: it answers no request and says nothing of one.
    static bool IsWellFormedReply(const std::uint8_t* f, std::size_t n);

    void DispatchFrame(const std::uint8_t* frame, std::size_t length);
    void DecodeReadReply(const std::uint8_t* frame, std::size_t length);

    // With deferral on, a bulk reply (a wave block) is decoded by
    // DecodeDeferred instead of during ProcessReceived: the loop sends the
    // next request first and decodes while that request is on its way. The
    // frame is kept with the register and count it was accepted against; a
    // frame that was all of RxBuffer is left there, so whoever writes
    // RxBuffer next calls DecodeDeferred first (the loop does, before every
    // receive).
    void DeferWaveBlocks(bool on) { deferWaves_ = on; }
    void DecodeDeferred();

    // The scan's answers: emptied when a scan starts.
    discovery::ScanTable& Devices() { return devices_; }

  private:
    struct DeferredWave {
        const ReadDecoder* decoder = nullptr;  // set while a frame waits
        std::uint16_t reg = 0;
        std::uint16_t count = 0;
        std::size_t length = 0;
        const std::uint8_t* bytes = nullptr;  // in RxBuffer, or `frame`
        std::array<std::uint8_t, kRxBufferSize> frame{};
    };

    bool AwaitingLongRead() const;
    // A complete frame: dispatched when it is the reply in flight (or needs
    // none), counted and dropped otherwise.
    void Take(const std::uint8_t* frame, std::size_t length);
    void TakeBroadcastRecords();
    // Drops RxBuffer as junk; serial bytes count as a stale reply.
    void Discard(Input input);
    ReadTargets Targets();
    // Reports the write a frame acknowledges, if it acknowledges one, and
    // its line in the calibration log.
    void ReportAcknowledgement(const std::uint8_t* frame, std::size_t length);

    LinkState& s_;
    scope::WaveBuffers& waves_;
    discovery::ScanTable& devices_;
    LinkEvents& events_;
    bool deferWaves_ = false;
    // While the frame being taken is the whole of RxBuffer.
    bool wholeBuffer_ = false;
    DeferredWave deferred_;
};

}  // namespace vantrel
