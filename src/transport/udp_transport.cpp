#include "transport/udp_transport.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "frame/modbus_frame.h"
#include "link/reply_handler.h"

namespace vantrel {
namespace {

constexpr std::size_t kStagingSize = 16384;
// Reads that empty the input before a request; bounded, as a peer that
// floods the port must not hold the link.
constexpr int kDrainReads = 64;

}  // namespace

UdpTransport::UdpTransport(UdpPort& port) : port_(port), staging_(kStagingSize) {}

void UdpTransport::Configure(const LinkSettings& settings) {
    settings_ = settings;
    address_ = settings.resolvedAddress.isNull() ? QHostAddress(settings.ipAddress.trimmed())
                                                 : settings.resolvedAddress;
    bool ipv4 = false;
    addressIPv4_ = address_.toIPv4Address(&ipv4);
    addressIPv4_ = ipv4 ? addressIPv4_ : 0;
    broadcast_ = QHostAddress(settings.broadcastAddress);
    bool ok = false;
    const int port = settings.portText.trimmed().toInt(&ok);
    destinationPort_ =
        ok ? std::optional<quint16>(static_cast<quint16>(port & 0xFFFF)) : std::nullopt;
    port_.Aim(address_, destinationPort_.value_or(0));
}

Readiness UdpTransport::State() const {
    return settings_.addressLookupPending ? Readiness::Resolving : Readiness::Ready;
}

quint16 UdpTransport::DestinationPort() const {
    if (!destinationPort_) {
        throw LinkError("'" + settings_.portText.toStdString() + "' is not a valid integer value");
    }
    return *destinationPort_;
}

void UdpTransport::Send(const std::uint8_t* bytes, std::size_t length) {
    const quint16 port = DestinationPort();
    if (address_.isNull()) {
        throw LinkError("'" + settings_.ipAddress.toStdString() + "' is not an IP address");
    }
    port_.SendTo(address_, port, bytes, length);
}

void UdpTransport::Broadcast(const std::uint8_t* bytes, std::size_t length) {
    const quint16 port = DestinationPort();
    if (broadcast_.isNull()) {
        throw LinkError("'" + settings_.broadcastAddress.toStdString() + "' is not an IP address");
    }
    port_.SendTo(broadcast_, port, bytes, length);
}

bool UdpTransport::IsInstrumentReply(const std::uint8_t* bytes, std::size_t n,
                                     std::uint32_t sender) const {
    return FromInstrument(sender) && frame::CrcValid(bytes, n) &&
           ReplyHandler::IsWellFormedReply(bytes, n);
}

bool UdpTransport::Drain() {
    if (port_.StampsArrivals()) {
        // What waits now is told by its stamp when the receive takes it,
        // which saves a read before every request. The stamps are on the
        // wall clock, which may be stepped (a time sync, a resume): after a
        // step since the last request, a reply that waited could carry a
        // stamp later than now, so the input is emptied instead.
        const std::int64_t wall = port_.StampNow();
        const std::int64_t offset = wall - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count();
        const bool stepped =
            wallOffset_ == kNoStamp || std::llabs(offset - wallOffset_) > kWallStepNs;
        wallOffset_ = offset;
        if (!stepped) {
            requestStamp_ = wall;
            return false;
        }
    }
    requestStamp_ = kNoStamp;  // emptied here: nothing that comes waited
    // Only a reply counts: a junk datagram waiting says nothing of the
    // requests before this one.
    bool stale = false;
    for (int i = 0; i < kDrainReads; ++i) {
        std::uint32_t sender = 0;
        const std::size_t n = port_.Receive(staging_.data(), kStagingSize, &sender);
        if (n == 0) {
            break;
        }
        stale = stale || IsInstrumentReply(staging_.data(), n, sender);
    }
    return stale;
}

Arrival UdpTransport::Receive(LinkState& state, bool anySender, int waitMs) {
    // A datagram stands alone: it is a whole frame (or scan records) or
    // junk, never the continuation of an earlier one. So it is received
    // straight into RxBuffer, and decoded there.
    std::uint32_t sender = 0;
    std::uint8_t* rx = state.RxBuffer.data();
    const std::size_t n = waitMs > 0 ? port_.ReceiveWait(rx, kRxBufferSize, &sender, waitMs)
                                     : port_.Receive(rx, kRxBufferSize, &sender);
    state.RxLength = 0;
    if (n == 0) {
        return Arrival::Nothing;
    }
    // Waiting before the request in flight went out: it answers an earlier
    // one, or none, as if a drain had found it.
    if (port_.LastArrival() < requestStamp_) {
        if (n < kRxBufferSize && IsInstrumentReply(rx, n, sender)) {
            ++state.StaleReplies;
        }
        return Arrival::Discarded;
    }
    // Replies come from the instrument; during a scan, from anyone. A
    // datagram that fills the buffer may have been cut.
    if (n >= kRxBufferSize || !(FromInstrument(sender) || anySender)) {
        return Arrival::Discarded;
    }
    state.RxLength = static_cast<std::uint32_t>(n);
    return Arrival::Datagram;
}

}  // namespace vantrel
