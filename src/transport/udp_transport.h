// Requests as datagrams to the instrument's address and port; broadcasts to
// the broadcast address on the same port.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QHostAddress>
#include <QString>

#include "transport/ports.h"
#include "transport/transport.h"

namespace vantrel {

class UdpTransport final : public Transport {
  public:
    explicit UdpTransport(UdpPort& port);

    void Configure(const LinkSettings& settings) override;
    Readiness State() const override;
    void Send(const std::uint8_t* bytes, std::size_t length) override;
    bool Drain() override;
    Arrival Receive(LinkState& state, bool anySender, int waitMs) override;
    bool CanWait() const override { return port_.CanWait(); }
    // A socket has nothing to open again.
    bool Reopen() override { return true; }

    // One datagram to the broadcast address. Not part of Transport: a
    // broadcast goes over the network whatever interface requests take.
    void Broadcast(const std::uint8_t* bytes, std::size_t length);

  private:
    quint16 DestinationPort() const;
    bool FromInstrument(std::uint32_t senderIPv4) const {
        return senderIPv4 != 0 && senderIPv4 == addressIPv4_;
    }
    // A reply of the instrument, as opposed to junk.
    bool IsInstrumentReply(const std::uint8_t* bytes, std::size_t n, std::uint32_t sender) const;

    UdpPort& port_;
    LinkSettings settings_;
    QHostAddress address_;  // settings_.resolvedAddress, or ipAddress parsed
    // address_ as the number a datagram's sender is compared with; 0 when it
    // is no IPv4 address, which no sender matches.
    std::uint32_t addressIPv4_ = 0;
    QHostAddress broadcast_;
    // settings_.portText as a number, when it is one. The text is the same
    // at every send until the next snapshot, so it is converted once; a text
    // that is no number fails every send.
    std::optional<quint16> destinationPort_;
    std::vector<std::uint8_t> staging_;  // what a drain takes
    // When the last request went out, on a port that stamps arrivals;
    // kNoStamp after a drain.
    static constexpr std::int64_t kNoStamp = INT64_MIN;
    std::int64_t requestStamp_ = kNoStamp;
    // The wall clock less the steady one at the last request: it changes
    // only when the wall clock is stepped. Reading the two clocks is not
    // one instant, so a change below this is no step.
    static constexpr std::int64_t kWallStepNs = 200000;
    std::int64_t wallOffset_ = kNoStamp;
};

}  // namespace vantrel
