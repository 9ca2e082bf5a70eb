// The one interface the communication loop reaches the instrument through.
// Two backends implement it: UdpTransport (datagrams to the instrument's
// address) and SerialTransport (the USB serial port, whose life it owns).
// The loop picks one per settings snapshot and asks nothing else of which
// one it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "link/link_settings.h"
#include "link/link_state.h"

namespace vantrel {

// A send that cannot be made: a port text that is not a number, an address
// that is not one, a datagram the socket refuses.
class LinkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What one receive brought.
enum class Arrival {
    Nothing,    // nothing had arrived
    Discarded,  // something had, but nothing for the reply handler
    Pieces,     // bytes appended to RxBuffer; they may end inside a frame
    Datagram,   // RxBuffer holds one datagram: a whole frame, scan records or junk
    Lost,       // the port went away; it is closed and opened again by itself
};

// Whether requests can go out now.
enum class Readiness {
    Ready,
    // The destination is still being looked up: requests wait, and so do
    // frames meant to go out at once.
    Resolving,
    // The port is closed: requests wait; frames meant to go out at once are
    // dropped, as a write to a closed port would drop them.
    Closed,
};

class Transport {
  public:
    virtual ~Transport() = default;
    // A new settings snapshot: destination, port parameters.
    virtual void Configure(const LinkSettings& settings) = 0;
    virtual Readiness State() const = 0;
    // Sends one request; throws LinkError when it cannot go out.
    virtual void Send(const std::uint8_t* bytes, std::size_t length) = 0;
    // Before a request goes out: empties the input, true when a reply of the
    // instrument was among what waited (it answered an earlier request). A
    // transport that can tell at the receive what waited before the request
    // (arrival stamps) notes the instant instead, and counts such a reply
    // in StaleReplies when it takes it.
    virtual bool Drain() = 0;
    // Takes what has arrived into `state.RxBuffer` without waiting, or up
    // to `waitMs` when it is above 0 and CanWait(). `anySender`: a device
    // scan is running, and its answers come from any address.
    virtual Arrival Receive(LinkState& state, bool anySender, int waitMs) = 0;
    // True when Receive can wait for input itself: with nothing else to
    // watch, the loop saves a poll() per reply.
    virtual bool CanWait() const { return false; }
    // Closes the transport and opens it again with the configured settings;
    // false when it stays closed.
    virtual bool Reopen() = 0;
};

}  // namespace vantrel
