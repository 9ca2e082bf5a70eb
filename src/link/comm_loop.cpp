#include "link/comm_loop.h"

#include <exception>

#include <QCoreApplication>
#include <QThread>

namespace vantrel {
namespace {

constexpr unsigned long kClosedPortPauseMs = 100;
// Source texts, translated where a line is logged: a translator is installed
// after these are made, and a pass that logs nothing translates nothing.
constexpr const char* kReadFailed = QT_TRANSLATE_NOOP("Link", "读取数据异常");
constexpr const char* kStepFailed = QT_TRANSLATE_NOOP("Link", "执行UserCmd异常");

QString Text(const char* source) {
    return QCoreApplication::translate("Link", source);
}

bool ScanInProgress(std::int32_t step) {
    return step == kTaskScan || step == kTaskScan + 1;
}

}  // namespace

CommLoop::CommLoop(LinkInbox& inbox, CaptureHandOver& capture, UdpPort& udp, SerialPort& serial,
                   InputWaiter& waiter, const Clock& clock, LinkEvents& events)
    : inbox_(inbox),
      capture_(capture),
      waiter_(waiter),
      clock_(clock),
      events_(events),
      replies_(state_, waves_, devices_, events),
      sender_(state_, *this),
      sequencer_(state_, inbox, sender_, replies_, waves_, capture, clock, events),
      udp_(udp),
      serial_(serial, clock, events, [this] { sequencer_.RequestLost(); }) {
    // Until the program publishes its first snapshot the defaults hold.
    backend_ = &Choose(settings_.commInterface);
    waiter_.WatchDatagrams(backend_->datagramsAnswer);
    replies_.DeferWaveBlocks(true);
    // The waveform cycle waits for the capture to be given back.
    capture_.SetWakeup(&inbox_.WakeSignal());
}

CommLoop::~CommLoop() {
    capture_.SetWakeup(nullptr);
    if (extension_ != nullptr) {
        extension_->Detach();
    }
}

void CommLoop::SetExtension(SequencerExtension* extension) {
    if (extension_ != nullptr) {
        extension_->Detach();
    }
    extension_ = extension;
    sequencer_.SetExtension(extension);
    if (extension != nullptr) {
        // Step 2024 of the upgrade. No message box for a unit not plugged
        // in yet: the log line says it, and batch mode opens the port again
        // every 100 ms; the step runs once it is open.
        extension->Attach(ExtensionLink{
            sender_, replies_, inbox_, events_, clock_, [this] {
                const bool open = serial_.Reopen();
                if (!open) {
                    events_.Report(report::LogLine{LogTarget::Main, Text(kStepFailed)});
                }
                return open;
            }});
    }
}

const CommLoop::Backend& CommLoop::Choose(int commInterface) const {
    for (const Backend& b : backends_) {
        if (b.commInterface == commInterface) {
            return b;
        }
    }
    return backends_[0];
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

void CommLoop::SendFrame(const std::uint8_t* bytes, std::size_t length) {
    BeginRequest(bytes, length, false);
    backend_->transport->Send(bytes, length);
    ++framesSent_;
    if (!backend_->watchesSilence) {
        return;
    }
    if (const int timeouts = answers_.Sent(settings_.noAnswerLimit); timeouts > 0) {
        events_.Report(report::NotAnswering{timeouts, answers_.SinceAnswer(clock_.TickNow())});
    }
}

void CommLoop::BroadcastFrame(const std::uint8_t* bytes, std::size_t length) {
    // The device scan and the network parameters reach every instrument on
    // the network, whatever transport requests take; the input drained is
    // still the chosen transport's, where this request's answers are taken.
    BeginRequest(bytes, length, true);
    udp_.Broadcast(bytes, length);
    ++framesSent_;
}

void CommLoop::BeginRequest(const std::uint8_t* bytes, std::size_t length, bool broadcast) {
    // Whatever waits now answers an earlier request, or none: taken after
    // the send it would pass for this request's reply.
    bool stale = state_.RxLength != 0;
    try {
        stale = backend_->transport->Drain() || stale;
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

void CommLoop::SerialCommands() {
    SerialSettings requested;
    switch (inbox_.TakeSerialCommand(requested)) {
        case SerialCommand::Open:
            serial_.OpenAsked(requested);
            break;
        case SerialCommand::Close:
            serial_.CloseAsked();
            break;
        case SerialCommand::None:
            break;
    }
}

void CommLoop::ReportRefused() {
    std::uint16_t reg = 0;
    const std::size_t n = inbox_.TakeRefused(reg);
    if (n == 0) {
        return;  // asked at every pass: the text is made only when there is one
    }
    const QString hex = QString::asprintf("%04X", unsigned{reg});
    if (n == 1) {
        events_.Report(report::LogLine{
            LogTarget::Main,
            QCoreApplication::translate("Link", "任务队列已满，写寄存器0x%1被拒绝").arg(hex)});
    } else {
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

void CommLoop::WhileClosed() {
    // The sequencer does not run while the port is closed, and frames meant
    // to go out at once go nowhere, as a send to a closed port would: they
    // must not go out stale later. A broadcast (the network parameters) is
    // UDP whatever the interface, so it still goes out.
    while (inbox_.TakeAtOnce(atOnce_)) {
        if (atOnce_.broadcast) {
            sender_.SendAtOnce(atOnce_);
        }
    }
    inbox_.DiscardAtOnce();
    QThread::msleep(kClosedPortPauseMs);
    if (settings_.batchUpgrade) {
        backend_->transport->Reopen();
    }
}

CommLoop::Received CommLoop::ReceivePart(int waitMs) {
    Received got = Received::Nothing;
    // A wave block waiting to be decoded may still lie in RxBuffer.
    replies_.DecodeDeferred();
    try {
        Transport& transport = *backend_->transport;
        if (transport.State() == Readiness::Closed) {
            WhileClosed();
            return Received::PortClosed;
        }
        const Arrival arrival = transport.Receive(state_, ScanInProgress(state_.SeqStep), waitMs);
        bool processed = false;
        switch (arrival) {
            case Arrival::Nothing:
                break;
            case Arrival::Lost:
                return Received::PortClosed;
            case Arrival::Discarded:
                got = Received::Bytes;
                break;
            case Arrival::Pieces:
                got = Received::Bytes;
                processed = true;
                replies_.ProcessReceived(ReplyHandler::Input::Pieces);
                break;
            case Arrival::Datagram:
                got = Received::Bytes;
                processed = true;
                replies_.ProcessReceived(ReplyHandler::Input::Datagram);
                state_.RxLength = 0;
                break;
        }
        if (processed && backend_->watchesSilence && state_.ReplyReceived &&
            answers_.Answered(clock_.TickNow())) {
            events_.Report(report::AnsweringAgain{});
        }
        // Only new text can finish a line: the start of one waits in
        // EchoBuffer without being walked again on every pass.
        if (backend_->echoesSerialText && serial_.ReadEcho(state_) == Arrival::Pieces) {
            got = Received::Bytes;
            replies_.SerialTextEcho();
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
    if (version == settingsVersion_) {
        return;
    }
    settingsVersion_ = version;
    settings_ = inbox_.Settings();
    // Both are configured whatever is chosen: broadcasts take UDP, and the
    // batch upgrade re-opens the configured serial port.
    udp_.Configure(settings_);
    serial_.Configure(settings_);
    const Backend& chosen = Choose(settings_.commInterface);
    // Silence over the network says nothing of the USB port.
    if (chosen.transport != backend_->transport && answers_.Reset()) {
        events_.Report(report::AnsweringAgain{});
    }
    backend_ = &chosen;
    waiter_.WatchDatagrams(chosen.datagramsAnswer);
}

void CommLoop::Pass() {
    RefreshSettings();
    SerialCommands();
    serial_.Tend();
    ReportRefused();
    // A pass that changed nothing is followed by a wait for input, so an idle
    // loop sleeps in poll() and a waiting step wakes as soon as its reply lands.
    // With only the chosen transport to watch (no open serial port beside
    // it), the receive itself waits. A
    // capture not yet given back is waited for in poll(), which the giving
    // back wakes at once.
    const bool captureHeld = capture_.WaveReady();
    Transport& transport = *backend_->transport;
    const bool socketWaits = stalled_ && !captureHeld && transport.CanWait() && !serial_.IsOpen();
    if (stalled_ && !socketWaits && (!captureHeld || capture_.AwaitRelease())) {
        waiter_.WaitForInput(kPollWaitMs);
    }
    const std::int32_t stepBefore = state_.SeqStep;
    const std::uint64_t sentBefore = framesSent_;
    const std::uint64_t readFailuresBefore = readFailures_.Count();
    const Received got = ReceivePart(socketWaits ? kWaitMs : 0);
    if (readFailures_.Count() == readFailuresBefore) {
        LogRecovery(readFailures_, kReadFailed);
    }
    if (got != Received::PortClosed && transport.State() == Readiness::Ready) {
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
