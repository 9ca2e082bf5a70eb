#include "link/comm_loop.h"

#include <exception>

#include <QCoreApplication>
#include <QThread>

namespace vantrel {
namespace {

constexpr std::size_t kStagingSize = 16384;
constexpr std::size_t kSerialReadSize = 2048;
constexpr unsigned long kClosedPortPauseMs = 100;
// Source texts, translated where a line is logged: a translator is installed
// after these are made, and a pass that logs nothing translates nothing.
constexpr const char* kReadFailed = QT_TRANSLATE_NOOP("Link", "读取数据异常");
constexpr const char* kStepFailed = QT_TRANSLATE_NOOP("Link", "执行UserCmd异常");
constexpr const char* kPortLost = QT_TRANSLATE_NOOP("Link", "串口已断开");
constexpr const char* kPortBack = QT_TRANSLATE_NOOP("Link", "串口已重新连接");

QString Text(const char* source) {
    return QCoreApplication::translate("Link", source);
}
// Reads that empty the input before a request; bounded, as a peer that
// floods the port must not hold the link.
constexpr int kDrainReads = 64;

bool ScanInProgress(std::int32_t step) {
    return step == kTaskScan || step == kTaskScan + 1;
}

}  // namespace

CommLoop::CommLoop(LinkInbox& inbox, CaptureHandOver& capture, UdpPort& udp, SerialPort& serial,
                   InputWaiter& waiter, const Clock& clock, LinkEvents& events)
    : inbox_(inbox),
      capture_(capture),
      udp_(udp),
      serial_(serial),
      waiter_(waiter),
      clock_(clock),
      events_(events),
      replies_(state_, waves_, devices_, events),
      sender_(state_, *this),
      sequencer_(state_, inbox, sender_, replies_, waves_, capture, clock, events),
      staging_(kStagingSize),
      echoStaging_(kStagingSize) {
    replies_.DeferWaveBlocks(true);
    // The waveform cycle waits for the capture to be given back.
    capture_.SetWakeup(&inbox_.WakeSignal());
}

CommLoop::~CommLoop() {
    capture_.SetWakeup(nullptr);
}

void CommLoop::SetExtension(SequencerExtension* extension) {
    sequencer_.SetExtension(extension);
    if (extension != nullptr) {
        extension->Attach(ExtensionLink{sender_, replies_, inbox_, events_, clock_,
                                        [this] { return ReopenSerial(); }});
    }
}

bool CommLoop::ReopenSerial() {
    // No message box for a unit not plugged in yet: the log line says it.
    const bool open = ReopenSerialPort();
    if (!open) {
        // Batch mode opens it again every 100 ms; the step runs once it is.
        events_.Report(report::LogLine{LogTarget::Main, Text(kStepFailed)});
    }
    return open;
}

void CommLoop::Run(const std::atomic<bool>& stop) {
    while (!stop.load(std::memory_order_acquire)) {
        Pass();
    }
    // What the user asked to send goes out before the link ends (a stop
    // action pressed just before closing, a command-line client's last
    // frame); no reply is awaited any more.
    try {
        RefreshSettings();
        while (inbox_.TakeAtOnce(atOnce_)) {
            sender_.SendAtOnce(atOnce_);
        }
    } catch (const std::exception&) {
        events_.Report(report::LogLine{LogTarget::Main, Text(kStepFailed)});
    }
}

quint16 CommLoop::Port() const {
    if (!port_) {
        throw LinkError("'" + settings_.portText.toStdString() + "' is not a valid integer value");
    }
    return *port_;
}

void CommLoop::SendFrame(const std::uint8_t* bytes, std::size_t length) {
    if (settings_.UsesSerial()) {
        BeginRequest(bytes, length, false);
        serial_.Write(bytes, length);
        ++framesSent_;
        return;
    }
    const quint16 port = Port();
    if (address_.isNull()) {
        throw LinkError("'" + settings_.ipAddress.toStdString() + "' is not an IP address");
    }
    BeginRequest(bytes, length, false);
    udp_.SendTo(address_, port, bytes, length);
    ++framesSent_;
    if (const int timeouts = answers_.Sent(settings_.noAnswerLimit); timeouts > 0) {
        events_.Report(report::NotAnswering{timeouts, answers_.SinceAnswer(clock_.TickNow())});
    }
}

void CommLoop::BroadcastFrame(const std::uint8_t* bytes, std::size_t length) {
    const quint16 port = Port();
    const QHostAddress broadcast(settings_.broadcastAddress);
    if (broadcast.isNull()) {
        throw LinkError("'" + settings_.broadcastAddress.toStdString() + "' is not an IP address");
    }
    BeginRequest(bytes, length, true);
    udp_.SendTo(broadcast, port, bytes, length);
    ++framesSent_;
}

void CommLoop::BeginRequest(const std::uint8_t* bytes, std::size_t length, bool broadcast) {
    // Whatever waits now answers an earlier request, or none: taken after
    // the send it would pass for this request's reply.
    bool stale = state_.RxLength != 0;
    try {
        if (settings_.UsesSerial()) {
            for (int i = 0; !serialEmptied_ && i < kDrainReads &&
                            serial_.Read(staging_.data(), kSerialReadSize) > 0;
                 ++i) {
                stale = true;
            }
            serialEmptied_ = false;
        } else {
            // Only a reply counts: a junk datagram waiting says nothing of
            // the requests before this one.
            for (int i = 0; i < kDrainReads; ++i) {
                std::uint32_t sender = 0;
                const std::size_t n = udp_.Receive(staging_.data(), kStagingSize, &sender);
                if (n == 0) {
                    break;
                }
                stale = stale || (FromInstrument(sender) && frame::CrcValid(staging_.data(), n) &&
                                  ReplyHandler::IsWellFormedReply(staging_.data(), n));
            }
        }
    } catch (const std::exception&) {
        // A receive that fails is the receive part's to report; the request
        // still goes out.
    }
    if (stale) {
        ++state_.StaleReplies;
    }
    state_.RxLength = 0;
    state_.Expected = ExpectReplyTo(bytes, length, broadcast);
}

void CommLoop::Append(std::uint32_t& length, std::uint8_t* buffer, const std::uint8_t* bytes,
                      std::size_t n) {
    const std::size_t room = kRxBufferSize - length;
    const std::size_t take = n < room ? n : room;
    std::copy_n(bytes, take, buffer + length);
    length += static_cast<std::uint32_t>(take);
}

void CommLoop::SerialCommands() {
    SerialSettings requested;
    const SerialCommand command = inbox_.TakeSerialCommand(requested);
    if (command == SerialCommand::None) {
        return;
    }
    QString error;
    // The user's choice ends any re-opening of a port that went away.
    portLost_ = false;
    if (command == SerialCommand::Open) {
        if (serial_.Open(requested, &error)) {
            openPort_ = requested;
        }
    } else {
        serial_.Close();
    }
    SerialStatus status = serial_.Status();
    status.error = error;
    events_.Report(report::SerialStateChanged{status});
}

bool CommLoop::ReopenSerialPort() {
    const bool wasOpen = serial_.IsOpen();
    serial_.Close();
    const bool open =
        !settings_.serial.portName.isEmpty() && serial_.Open(settings_.serial, nullptr);
    const bool wasLost = portLost_;
    if (open) {
        openPort_ = settings_.serial;
        portLost_ = false;
    }
    // Every 100 ms while the port stays closed: report changes only.
    if (open || wasOpen) {
        events_.Report(report::SerialStateChanged{serial_.Status()});
    }
    // With the batch box ticked a port that went away comes back here.
    if (open && wasLost) {
        events_.Report(report::LogLine{LogTarget::Main, Text(kPortBack)});
    }
    return open;
}

bool CommLoop::CheckSerialLost() {
    // Whatever "批量自动升级" says: a batch upgrade waiting for the cable to
    // be pulled hears of it from the sequencer (RequestLost).
    if (!serial_.Lost()) {
        return false;
    }
    serial_.Close();
    sequencer_.RequestLost();
    portLost_ = true;
    lostRetryTick_ = clock_.TickNow();
    SerialStatus status = serial_.Status();
    status.lost = true;
    events_.Report(report::SerialStateChanged{status});
    events_.Report(report::LogLine{LogTarget::Main, Text(kPortLost)});
    return true;
}

void CommLoop::ReconnectLostPort() {
    if (!portLost_ || serial_.IsOpen()) {
        return;
    }
    const Tick now = clock_.TickNow();
    if (ElapsedSince(lostRetryTick_, now) < kReconnectMs) {
        return;
    }
    lostRetryTick_ = now;
    // Failures are quiet: the status already says the port is gone.
    if (!serial_.Open(openPort_, nullptr)) {
        return;
    }
    portLost_ = false;
    events_.Report(report::SerialStateChanged{serial_.Status()});
    events_.Report(report::LogLine{LogTarget::Main, Text(kPortBack)});
}

void CommLoop::ReportRefused() {
    std::uint16_t reg = 0;
    const std::size_t n = inbox_.TakeRefused(reg);
    const QString hex = QString::asprintf("%04X", unsigned{reg});
    if (n == 1) {
        events_.Report(report::LogLine{
            LogTarget::Main,
            QCoreApplication::translate("Link", "任务队列已满，写寄存器0x%1被拒绝").arg(hex)});
    } else if (n > 1) {
        events_.Report(report::LogLine{
            LogTarget::Main,
            QCoreApplication::translate("Link", "任务队列已满，写寄存器0x%1等%2个请求被拒绝")
                .arg(hex)
                .arg(n)});
    }
}

void CommLoop::LogFailure(FailureStreak& streak, const char* line) {
    if (streak.Failed()) {
        events_.Report(report::LogLine{LogTarget::Main, Text(line)});
    }
}

void CommLoop::LogRecovery(FailureStreak& streak, const char* line) {
    if (const std::uint64_t n = streak.Recovered(); n > 1) {
        events_.Report(report::LogLine{
            LogTarget::Main,
            QCoreApplication::translate("Link", "%1（共%2次，已恢复）").arg(Text(line)).arg(n)});
    }
}

CommLoop::Received CommLoop::ReceivePart(int waitMs) {
    Received got = Received::Nothing;
    // A wave block waiting to be decoded may still lie in RxBuffer.
    replies_.DecodeDeferred();
    try {
        if (settings_.UsesSerial()) {
            if (!serial_.IsOpen()) {
                // The sequencer does not run while the USB port is closed, and
                // frames meant to go out at once go nowhere, as a send to a
                // closed port would: they must not go out stale later. A
                // broadcast (the network parameters) is UDP whatever the
                // interface, so it still goes out.
                while (inbox_.TakeAtOnce(atOnce_)) {
                    if (atOnce_.broadcast) {
                        sender_.SendAtOnce(atOnce_);
                    }
                }
                inbox_.DiscardAtOnce();
                QThread::msleep(kClosedPortPauseMs);
                if (settings_.batchUpgrade) {
                    ReopenSerialPort();
                }
                return Received::PortClosed;
            }
            const std::size_t n = serial_.Read(staging_.data(), kSerialReadSize);
            serialEmptied_ = serial_.TookAll();
            if (n > 0) {
                got = Received::Bytes;
                Append(state_.RxLength, state_.RxBuffer.data(), staging_.data(), n);
                replies_.ProcessReceived();
            } else if (CheckSerialLost()) {
                return Received::PortClosed;
            }
            return got;
        }
        // A datagram stands alone: it is a whole frame (or scan records) or
        // junk, never the continuation of an earlier one. So it is received
        // straight into RxBuffer, and decoded there.
        std::uint32_t sender = 0;
        std::uint8_t* rx = state_.RxBuffer.data();
        const std::size_t n = waitMs > 0 ? udp_.ReceiveWait(rx, kRxBufferSize, &sender, waitMs)
                                         : udp_.Receive(rx, kRxBufferSize, &sender);
        state_.RxLength = 0;
        if (n > 0) {
            got = Received::Bytes;
        }
        // Replies come from the instrument; during a scan, from anyone. A
        // datagram that fills the buffer may have been cut.
        if (n > 0 && n < kRxBufferSize &&
            (FromInstrument(sender) || ScanInProgress(state_.SeqStep))) {
            state_.RxLength = static_cast<std::uint32_t>(n);
            replies_.ProcessReceived(ReplyHandler::Input::Datagram);
            state_.RxLength = 0;
            if (state_.ReplyReceived && answers_.Answered(clock_.TickNow())) {
                events_.Report(report::AnsweringAgain{});
            }
        }
        if (serial_.IsOpen()) {
            const std::size_t e = serial_.Read(echoStaging_.data(), kSerialReadSize);
            // Only new text can finish a line: the start of one waits in
            // EchoBuffer without being walked again on every pass.
            if (e > 0) {
                got = Received::Bytes;
                Append(state_.EchoLength, state_.EchoBuffer.data(), echoStaging_.data(), e);
                replies_.SerialTextEcho();
            } else {
                CheckSerialLost();
            }
        }
    } catch (const std::exception&) {
        LogFailure(readFailures_, kReadFailed);
    }
    return got;
}

void CommLoop::SequencerPart() {
    const std::uint64_t sentBefore = framesSent_;
    try {
        // Steps that only move the sequencer on (105, 108, the idle step...)
        // are followed by the next step in the same pass; a pass ends with a
        // step that sends or waits, so no request waits for another pass.
        for (int i = 0; i < kStepsPerPass; ++i) {
            const std::int32_t step = state_.SeqStep;
            const std::uint64_t sent = framesSent_;
            if (!OneStep() || framesSent_ != sent || state_.SeqStep == step ||
                sequencer_.AwaitingReply()) {
                break;
            }
        }
    } catch (const std::exception&) {
        // A send that fails fails again on every pass until the address or
        // port is mended: one line, not a thousand a second.
        LogFailure(stepFailures_, kStepFailed);
    }
    if (framesSent_ != sentBefore) {
        LogRecovery(stepFailures_, kStepFailed);
    }
}

bool CommLoop::OneStep() {
    if (atOnceWaiting_) {
        if (!state_.ReplyReceived &&
            ElapsedSince(atOnceTick_, clock_.TickNow()) <= kAtOnceReplyMs) {
            return false;
        }
        atOnceWaiting_ = false;
    }
    if (sequencer_.AtQuietPoint() && inbox_.TakeAtOnce(atOnce_)) {
        sender_.SendAtOnce(atOnce_);
        atOnceWaiting_ = true;
        atOnceTick_ = clock_.TickNow();
        return false;
    }
    sequencer_.UserCmd(settings_);
    return true;
}

void CommLoop::RefreshSettings() {
    const std::uint64_t version = inbox_.SettingsVersion();
    if (version != settingsVersion_) {
        settingsVersion_ = version;
        const bool wasSerial = settings_.UsesSerial();
        settings_ = inbox_.Settings();
        // Silence over the network says nothing of the USB port.
        if (settings_.UsesSerial() && !wasSerial && answers_.Reset()) {
            events_.Report(report::AnsweringAgain{});
        }
        address_ = settings_.resolvedAddress.isNull() ? QHostAddress(settings_.ipAddress.trimmed())
                                                      : settings_.resolvedAddress;
        bool ipv4 = false;
        addressIPv4_ = address_.toIPv4Address(&ipv4);
        addressIPv4_ = ipv4 ? addressIPv4_ : 0;
        // The text is the same at every send until the next snapshot, so it
        // is converted once; a text that is no number fails every send.
        bool ok = false;
        const int port = settings_.portText.trimmed().toInt(&ok);
        port_ = ok ? std::optional<quint16>(static_cast<quint16>(port & 0xFFFF)) : std::nullopt;
    }
}

void CommLoop::Pass() {
    serialEmptied_ = false;
    RefreshSettings();
    SerialCommands();
    ReconnectLostPort();
    ReportRefused();
    // A pass that changed nothing is followed by a wait for input, so an idle
    // loop sleeps in poll() and a waiting step wakes as soon as its reply lands.
    // With only the datagram socket to watch, the receive itself waits. A
    // capture not yet given back is waited for in poll(), which the giving
    // back wakes at once.
    const bool captureHeld = capture_.WaveReady();
    const bool socketWaits =
        stalled_ && !captureHeld && !settings_.UsesSerial() && !serial_.IsOpen() && udp_.CanWait();
    if (stalled_ && !socketWaits && (!captureHeld || capture_.AwaitRelease())) {
        waiter_.WaitForInput(kWaitMs);
    }
    const std::int32_t stepBefore = state_.SeqStep;
    const std::uint64_t sentBefore = framesSent_;
    const std::uint64_t readFailuresBefore = readFailures_.Count();
    const Received got = ReceivePart(socketWaits ? kWaitMs : 0);
    if (readFailures_.Count() == readFailuresBefore) {
        LogRecovery(readFailures_, kReadFailed);
    }
    const bool addressUnknown = !settings_.UsesSerial() && settings_.addressLookupPending;
    if (got != Received::PortClosed && !addressUnknown) {
        SequencerPart();
    }
    // The next block is on its way: now there is time for the last one's samples.
    replies_.DecodeDeferred();
    // After a request has gone out the next pass waits too: poll() returns
    // as soon as the reply is there.
    stalled_ =
        framesSent_ != sentBefore || (got == Received::Nothing && state_.SeqStep == stepBefore);
}

}  // namespace vantrel
