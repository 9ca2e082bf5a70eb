#include "transport/serial_transport.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>

namespace vantrel {
namespace {

constexpr std::size_t kSerialReadSize = 2048;
// Reads that empty the input before a request; bounded, as a peer that
// floods the port must not hold the link.
constexpr int kDrainReads = 64;
// Source texts, translated where the line is logged (a translator may be
// installed after these are made).
constexpr const char* kPortLost = QT_TRANSLATE_NOOP("Link", "串口已断开");
constexpr const char* kPortBack = QT_TRANSLATE_NOOP("Link", "串口已重新连接");

QString Text(const char* source) {
    return QCoreApplication::translate("Link", source);
}

// Bytes that do not fit are dropped.
template <std::size_t N>
void Append(std::uint32_t& length, std::array<std::uint8_t, N>& buffer, const std::uint8_t* bytes,
            std::size_t n) {
    const std::size_t take = std::min(n, N - length);
    std::copy_n(bytes, take, buffer.data() + length);
    length += static_cast<std::uint32_t>(take);
}

}  // namespace

SerialTransport::SerialTransport(SerialPort& port, const Clock& clock, LinkEvents& events,
                                 std::function<void()> lost)
    : port_(port),
      clock_(clock),
      events_(events),
      lost_(std::move(lost)),
      staging_(kSerialReadSize) {}

void SerialTransport::Configure(const LinkSettings& settings) {
    configured_ = settings.serial;
}

Readiness SerialTransport::State() const {
    return port_.IsOpen() ? Readiness::Ready : Readiness::Closed;
}

void SerialTransport::Send(const std::uint8_t* bytes, std::size_t length) {
    emptied_ = false;
    port_.Write(bytes, length);
}

bool SerialTransport::Drain() {
    bool stale = false;
    for (int i = 0;
         !emptied_ && i < kDrainReads && port_.Read(staging_.data(), kSerialReadSize) > 0; ++i) {
        stale = true;
    }
    emptied_ = false;
    return stale;
}

Arrival SerialTransport::Receive(LinkState& state, bool, int) {
    const std::size_t n = port_.Read(staging_.data(), kSerialReadSize);
    emptied_ = port_.TookAll();
    if (n > 0) {
        Append(state.RxLength, state.RxBuffer, staging_.data(), n);
        return Arrival::Pieces;
    }
    return CheckLost() ? Arrival::Lost : Arrival::Nothing;
}

Arrival SerialTransport::ReadEcho(LinkState& state) {
    if (!port_.IsOpen()) {
        return Arrival::Nothing;
    }
    const std::size_t n = port_.Read(staging_.data(), kSerialReadSize);
    if (n > 0) {
        Append(state.EchoLength, state.EchoBuffer, staging_.data(), n);
        return Arrival::Pieces;
    }
    return CheckLost() ? Arrival::Lost : Arrival::Nothing;
}

bool SerialTransport::CheckLost() {
    // Whatever "批量自动升级" says: a batch upgrade waiting for the cable to
    // be pulled hears of it through `lost_`.
    if (!port_.Lost()) {
        return false;
    }
    port_.Close();
    lost_();
    portLost_ = true;
    lostRetryTick_ = clock_.TickNow();
    SerialStatus status = port_.Status();
    status.lost = true;
    events_.Report(report::SerialStateChanged{status});
    events_.Report(report::LogLine{LogTarget::Main, Text(kPortLost)});
    return true;
}

void SerialTransport::Tend() {
    if (!portLost_ || port_.IsOpen()) {
        return;
    }
    const Tick now = clock_.TickNow();
    if (ElapsedSince(lostRetryTick_, now) < kReconnectMs) {
        return;
    }
    lostRetryTick_ = now;
    // Failures are quiet: the status already says the port is gone.
    if (!port_.Open(openPort_, nullptr)) {
        return;
    }
    portLost_ = false;
    events_.Report(report::SerialStateChanged{port_.Status()});
    events_.Report(report::LogLine{LogTarget::Main, Text(kPortBack)});
}

void SerialTransport::OpenAsked(const SerialSettings& requested) {
    portLost_ = false;
    QString error;
    if (port_.Open(requested, &error)) {
        openPort_ = requested;
    }
    SerialStatus status = port_.Status();
    status.error = error;
    events_.Report(report::SerialStateChanged{status});
}

void SerialTransport::CloseAsked() {
    portLost_ = false;
    port_.Close();
    events_.Report(report::SerialStateChanged{port_.Status()});
}

bool SerialTransport::Reopen() {
    const bool wasOpen = port_.IsOpen();
    port_.Close();
    const bool open = !configured_.portName.isEmpty() && port_.Open(configured_, nullptr);
    const bool wasLost = portLost_;
    if (open) {
        openPort_ = configured_;
        portLost_ = false;
    }
    // Every 100 ms while the port stays closed: report changes only.
    if (open || wasOpen) {
        events_.Report(report::SerialStateChanged{port_.Status()});
    }
    // With the batch box ticked a port that went away comes back here.
    if (open && wasLost) {
        events_.Report(report::LogLine{LogTarget::Main, Text(kPortBack)});
    }
    return open;
}

}  // namespace vantrel
