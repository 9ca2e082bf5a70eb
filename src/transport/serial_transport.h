// Requests over the instrument's USB serial port. The backend owns the
// port's life: the user's open and close, the loss of a port whose cable
// was pulled, its re-opening every kReconnectMs until it is back, and the
// batch upgrade's re-open of the configured port.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "link/clock.h"
#include "reports/link_events.h"
#include "transport/ports.h"
#include "transport/transport.h"

namespace vantrel {

class SerialTransport final : public Transport {
  public:
    // `lost` runs when the open port has gone away, after it was closed
    // and before that is reported.
    SerialTransport(SerialPort& port, const Clock& clock, LinkEvents& events,
                    std::function<void()> lost);

    // A port that went away (not one the user closed) is opened again this
    // often until it is back.
    static constexpr Tick kReconnectMs = 500;

    // Keeps `settings.serial`: the port the batch upgrade re-opens.
    void Configure(const LinkSettings& settings) override;
    Readiness State() const override;
    // Write failures are the port's business: nothing is reported or retried.
    void Send(const std::uint8_t* bytes, std::size_t length) override;
    bool Drain() override;
    Arrival Receive(LinkState& state, bool anySender, int waitMs) override;
    // Closes the port and opens the configured one; the batch upgrade's
    // re-open, every 100 ms while it stays closed, and its probe for the
    // next unit. Reports changes of state only.
    bool Reopen() override;

    bool IsOpen() const { return port_.IsOpen(); }
    // The user's "打开串口" and "关闭串口"; either ends the re-opening of a
    // port that went away. Always reported, a failed open with its reason.
    void OpenAsked(const SerialSettings& requested);
    void CloseAsked();
    // Once a pass: a port that went away is opened again every kReconnectMs.
    void Tend();
    // With the network chosen, the open port carries the instrument's
    // printed text: what has arrived is appended to EchoBuffer.
    Arrival ReadEcho(LinkState& state);

  private:
    // After a read that brought nothing: a port that went away is closed
    // and reported, and from then on opened again every kReconnectMs.
    bool CheckLost();

    SerialPort& port_;
    const Clock& clock_;
    LinkEvents& events_;
    std::function<void()> lost_;
    SerialSettings configured_;  // the snapshot's port
    // The port as last opened; while portLost_, the one opened again.
    SerialSettings openPort_;
    bool portLost_ = false;
    Tick lostRetryTick_ = 0;
    // The last read took all the port held and nothing was sent since: a
    // drain before the next send would find nothing either.
    bool emptied_ = false;
    std::vector<std::uint8_t> staging_;
};

}  // namespace vantrel
