#include "session.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include "link/link_settings.h"
#include "registers/register_map.h"

namespace vantrel::cli {
namespace {

// Enough to tell what came back; the rest would only repeat it.
constexpr std::size_t kAcksKept = 8;
constexpr std::size_t kAbandonedKept = 16;

// "06H 0x0140 = 0x0001", "10H 0x0100 count 10".
QString AckText(const Reports::Ack& a) {
    if (a.function == reg::kFnWriteSingle) {
        return QString::asprintf("%02XH 0x%04X = 0x%04X", unsigned{a.function}, unsigned{a.reg},
                                 unsigned{a.value});
    }
    return QString::asprintf("%02XH 0x%04X count %u", unsigned{a.function}, unsigned{a.reg},
                             unsigned{a.value});
}

}  // namespace

CliEvents::CliEvents(Session& session)
    : session_(session), mainDispatcher_(QAbstractEventDispatcher::instance()) {}

void CliEvents::Post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(call));
    }
    mainDispatcher_->wakeUp();
}

void CliEvents::Deliver() {
    {
        std::lock_guard lock(mutex_);
        delivering_.swap(pending_);
    }
    for (const auto& call : delivering_) {
        call();
    }
    delivering_.clear();
}

void CliEvents::CountCaptures(int count) {
    captured_.store(0, std::memory_order_relaxed);
    captureGoal_.store(count, std::memory_order_release);
}

void CliEvents::LogLine(LogTarget target, const QString& text) {
    Post([s = &session_, target, text] { s->OnLogLine(target, text); });
}

void CliEvents::GpioMeterBlock(const readings::GpioMeterBlock& block) {
    if (captureGoal_.load(std::memory_order_acquire) == 0 || observed_) {
        Post([s = &session_, block] { s->OnMeters(block); });
    }
}

void CliEvents::AdcBlock(const readings::AdcValues& values) {
    if (captureGoal_.load(std::memory_order_acquire) == 0) {
        Post([s = &session_, values] { s->Got().adc = values; });
    }
}

void CliEvents::CalibBlock(const calib::CalibBlock& block) {
    Post([s = &session_, block] { s->Got().calib = block; });
}

void CliEvents::DeviceFound(const discovery::DeviceRecord& record, int) {
    Post([s = &session_, record] { s->Got().devices.append(record); });
}

void CliEvents::RegistersRead(std::uint16_t reg, std::span<const std::uint8_t> data) {
    // During captures every wave block comes through here; nobody reads them.
    if (captureGoal_.load(std::memory_order_acquire) != 0) {
        return;
    }
    QByteArray copy(reinterpret_cast<const char*>(data.data()),
                    static_cast<qsizetype>(data.size()));
    Post([s = &session_, reg, copy] {
        s->Got().readRegister = reg;
        s->Got().readData = copy;
    });
}

void CliEvents::UpgradeMessage(UpgradeShow how, const QString& text) {
    Reports::Upgrade u;
    u.how = how;
    u.text = text;
    Post([s = &session_, u] { s->Got().upgrade.push_back(u); });
}

void CliEvents::UpgradeProgress(int percent, int seconds) {
    Reports::Upgrade u;
    u.kind = Reports::Upgrade::Kind::Progress;
    u.percent = percent;
    u.seconds = seconds;
    Post([s = &session_, u] { s->Got().upgrade.push_back(u); });
}

void CliEvents::UpgradeUnitDone(const QString& cpuId, std::uint32_t bytes, double seconds,
                                bool ok) {
    Reports::Upgrade u;
    u.kind = Reports::Upgrade::Kind::UnitDone;
    u.text = cpuId;
    u.bytes = bytes;
    u.unitSeconds = seconds;
    u.ok = ok;
    Post([s = &session_, u] { s->Got().upgrade.push_back(u); });
}

void CliEvents::WriteAcknowledged(std::uint8_t function, std::uint16_t address,
                                  std::uint16_t value) {
    if (function == reg::kFnLuaCommand) {
        Post([s = &session_] { s->Got().luaAcknowledged = true; });
        return;
    }
    // The capture cycle's own writes are acknowledged to no task.
    if (captureGoal_.load(std::memory_order_acquire) != 0) {
        return;
    }
    Post([s = &session_, ack = Reports::Ack{function, address, value}] {
        std::vector<Reports::Ack>& acks = s->Got().acks;
        // A peer that floods acknowledgements must not grow this without end.
        if (acks.size() >= kAcksKept) {
            acks.erase(acks.begin());
        }
        acks.push_back(ack);
    });
}

void CliEvents::ExceptionReply(std::uint8_t function, std::uint8_t code) {
    Post([s = &session_, function, code] { s->OnException(function, code); });
}

void CliEvents::CaptureReady() {
    const int goal = captureGoal_.load(std::memory_order_acquire);
    if (goal == 0 || capture_ == nullptr) {
        return;
    }
    const int n = captured_.fetch_add(1, std::memory_order_relaxed) + 1;
    const auto at = std::chrono::steady_clock::now();
    const bool done = n >= goal;
    if (measureRateHz_ > 0) {
        // Here, while the capture is still ours: copying it out for the main
        // thread would cost more than measuring it.
        const std::size_t depth = std::min(static_cast<std::size_t>(std::max(capture_->Depth(), 0)),
                                           capture_->Ch1().size());
        Reports::Measured m{
            n, scope::MeasureCapture(std::span(capture_->Ch1()).first(depth),
                                     std::span(capture_->Ch2()).first(depth), measureRateHz_)};
        Post([s = &session_, m = std::move(m)] { s->Got().measured.push_back(m); });
    }
    if (!done && !observed_) {
        // Hand the capture back at once so the sequencer fetches the next.
        capture_->ClearWaveReady();
    }
    Post([s = &session_, n, done, at] { s->OnCaptured(n, done, at); });
}

void CliEvents::CaptureAbandoned(std::uint16_t reg) {
    if (captureGoal_.load(std::memory_order_acquire) == 0) {
        return;
    }
    // None of that capture's samples are handed on; the link starts the
    // next one by itself.
    const int capture = captured_.load(std::memory_order_relaxed) + 1;
    Post([s = &session_, reg, capture] {
        Reports& got = s->Got();
        if (got.abandoned.size() >= kAbandonedKept) {
            got.abandoned.erase(got.abandoned.begin());
        }
        got.abandoned.push_back(reg);
        got.abandonedCapture = capture;
        ++got.discarded;
    });
}

void CliEvents::TaskFinished(std::int32_t taskCode, bool answered) {
    Post([s = &session_, taskCode, answered] { s->OnTaskFinished(taskCode, answered); });
}

void CliEvents::SerialStateChanged(const SerialStatus& status) {
    Post([s = &session_, status] { s->OnSerialState(status); });
}

void CliEvents::NotAnswering(int timeouts, std::int64_t) {
    if (observed_) {
        Post([s = &session_, timeouts] { s->OnNotAnswering(timeouts); });
    }
}

void CliEvents::Report(const LinkReport& report) {
    TakeReport(
        report, [this](const report::LogLine& r) { LogLine(r.target, r.text); },
        [this](const report::GpioMeterBlock& r) { GpioMeterBlock(r.block); },
        [this](const report::AdcBlock& r) { AdcBlock(r.values); },
        [this](const report::CalibBlock& r) { CalibBlock(r.block); },
        [this](const report::DeviceFound& r) { DeviceFound(r.record, r.index); },
        [this](const report::RegistersRead& r) { RegistersRead(r.reg, r.data); },
        [this](const report::WriteAcknowledged& r) {
            WriteAcknowledged(r.function, r.reg, r.value);
        },
        [this](const report::ExceptionReply& r) { ExceptionReply(r.function, r.code); },
        [this](const report::CaptureReady&) { CaptureReady(); },
        [this](const report::CaptureAbandoned& r) { CaptureAbandoned(r.reg); },
        [this](const report::TaskFinished& r) { TaskFinished(r.taskCode, r.answered); },
        [this](const report::SerialStateChanged& r) { SerialStateChanged(r.status); },
        [this](const report::NotAnswering& r) { NotAnswering(r.timeouts, r.sinceAnswerMs); },
        [this](const report::UpgradeMessage& r) { UpgradeMessage(r.how, r.text); },
        [this](const report::UpgradeProgress& r) { UpgradeProgress(r.percent, r.seconds); },
        [this](const report::UpgradeUnitDone& r) {
            UpgradeUnitDone(r.cpuId, r.bytes, r.seconds, r.ok);
        });
}

Session::Session(const Target& target, int timeoutMs, SequencerExtension* extension)
    : target_(target), timeoutMs_(timeoutMs), events_(*this), link_(fanOut_, extension) {
    // Registered before the link starts, as the fan-out's list is not guarded.
    fanOut_.Add(events_);
    events_.SetCapture(link_.Capture());
    RestartDeadline();
}

Session::~Session() {
    if (started_) {
        link_.Stop();
    }
}

LinkSettings Session::BaseSettings() const {
    LinkSettings s;
    s.commInterface = target_.serial ? kUsbInterface : 0;
    if (!target_.serial) {
        s.ipAddress = target_.address.toString();
        s.resolvedAddress = target_.address;
        s.portText = QString::number(target_.port);
    } else {
        // The port a batch upgrade opens again for the next unit.
        s.serial.portName = target_.path;
    }
    s.autoRefresh = false;
    return s;
}

bool Session::Start(const LinkSettings& settings) {
    RestartDeadline();
    link_.Inbox().Publish(settings);
    link_.Start();
    started_ = true;
    if (!target_.serial) {
        return true;
    }
    SerialSettings port;
    port.portName = target_.path;
    link_.Inbox().RequestSerialOpen(port);
    if (!WaitUntil([this] { return reports_.serial.has_value(); })) {
        PrintError(QStringLiteral("cannot open %1: no report from the link after %2 ms")
                       .arg(target_.path)
                       .arg(timeoutMs_));
        return false;
    }
    if (!reports_.serial->open) {
        const QString why = reports_.serial->error.isEmpty() ? QStringLiteral("unknown error")
                                                             : reports_.serial->error;
        PrintError(QStringLiteral("cannot open %1: %2").arg(target_.path, why));
        return false;
    }
    return true;
}

bool Session::WaitUntilDeadline(const std::function<bool()>& done, QDeadlineTimer deadline) {
    // The timer only wakes the loop below when nothing else arrives.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    events_.Deliver();
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        events_.Deliver();
    }
    return true;
}

bool Session::WaitUntil(const std::function<bool()>& done) {
    return WaitUntilDeadline(done, deadline_);
}

void Session::WaitFor(int ms) {
    WaitUntilDeadline([] { return false; }, QDeadlineTimer(ms, Qt::PreciseTimer));
}

void Session::BeginTask(std::int32_t taskCode, std::optional<Reports::Ack> expected) {
    reports_.exception.reset();
    reports_.acks.clear();
    expectedAck_ = expected;
    reports_.taskFinished = false;
    reports_.answered = false;
    awaitedTask_ = taskCode;
}

Session::End Session::WaitTask() {
    const bool ended =
        WaitUntil([this] { return reports_.taskFinished || reports_.exception.has_value(); });
    if (reports_.exception) {
        return End::Exception;
    }
    if (!ended) {
        return End::Deadline;
    }
    return reports_.answered ? End::Answered : End::NoAnswer;
}

Session::End Session::RunTask(std::int32_t taskCode, const std::function<void()>& queue,
                              std::optional<Reports::Ack> expected) {
    BeginTask(taskCode, expected);
    queue();
    return WaitTask();
}

Session::End Session::WriteRegister(std::uint16_t reg, std::uint16_t value) {
    return RunTask(
        kTaskWriteSingle, [&] { link_.Inbox().QueueWriteRegister(reg, value); },
        Reports::Ack{reg::kFnWriteSingle, reg, value});
}

Session::End Session::WriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words) {
    return RunTask(
        kTaskWriteMultiple, [&] { link_.Inbox().QueueWriteRegisters(reg, words); },
        Reports::Ack{reg::kFnWriteMultiple, reg, static_cast<std::uint16_t>(words.size())});
}

Session::End Session::WriteCoils(std::uint16_t first, std::uint16_t count,
                                 std::span<const std::uint8_t> bytes) {
    return RunTask(
        kTaskWriteCoils, [&] { link_.Inbox().QueueWriteCoils(first, count, bytes); },
        Reports::Ack{reg::kFnWriteCoils, first, count});
}

int Session::Fail(End end, const QString& doing, int stepMs) {
    switch (end) {
        case End::Answered:
            return kExitOk;
        case End::NoAnswer: {
            // The link takes only the acknowledgement of what it sent; one of
            // something else is an answer all the same, and a wrong one.
            const auto wrong = std::find_if(
                reports_.acks.begin(), reports_.acks.end(),
                [this](const Reports::Ack& a) { return !expectedAck_ || a != *expectedAck_; });
            if (wrong != reports_.acks.end()) {
                PrintError(QStringLiteral("the acknowledgement from %1 does not match: %2%3 "
                                          "acknowledged")
                               .arg(target_.Describe(),
                                    expectedAck_
                                        ? AckText(*expectedAck_) + QStringLiteral(" written, ")
                                        : QString(),
                                    AckText(*wrong)));
                break;
            }
            PrintError(QStringLiteral("no answer from %1 after %2 ms")
                           .arg(target_.Describe())
                           .arg(stepMs));
            break;
        }
        case End::Deadline:
            PrintError(QStringLiteral("no answer from %1 after %2 ms")
                           .arg(target_.Describe())
                           .arg(timeoutMs_));
            break;
        case End::Exception:
            PrintError(QString::asprintf("exception 0x%02X code %u ",
                                         unsigned{reports_.exception->function},
                                         unsigned{reports_.exception->code}) +
                       doing);
            break;
    }
    return kExitFailed;
}

void Session::OnLogLine(LogTarget target, const QString& text) {
    switch (target) {
        case LogTarget::LuaOut:
            reports_.luaOut << text;
            break;
        case LogTarget::Main:
            // The link's own error lines, once each: a failing step repeats
            // its line on every pass.
            if (!mainLog_.contains(text)) {
                mainLog_ << text;
                PrintError(text);
            }
            break;
        case LogTarget::Calib:
            // Acknowledgements and exceptions, which the commands report themselves.
            break;
    }
}

void Session::OnTaskFinished(std::int32_t taskCode, bool answered) {
    if (taskCode == awaitedTask_) {
        reports_.taskFinished = true;
        reports_.answered = answered;
    }
}

void Session::OnException(std::uint8_t function, std::uint8_t code) {
    reports_.exception = Reports::Exception{function, code};
}

void Session::SetObserver(RunObserver& observer) {
    observer_ = &observer;
    events_.Observe();
}

void Session::OnCaptured(int count, bool done, std::chrono::steady_clock::time_point at) {
    if (reports_.abandoned.size() > reports_.longestAbandoned.size()) {
        reports_.longestAbandoned = reports_.abandoned;
        reports_.longestAbandonedCapture = reports_.abandonedCapture;
    }
    reports_.abandoned.clear();
    reports_.captures = count;
    reports_.capturesDone = done;
    reports_.lastCapture = at;
    if (observer_ != nullptr) {
        observer_->Captured(link_.Capture());
        if (!done) {
            link_.Capture().ClearWaveReady();
        }
    }
}

void Session::OnMeters(const readings::GpioMeterBlock& block) {
    reports_.gpioMeter = block;
    if (observer_ != nullptr) {
        observer_->Meters(block);
    }
}

void Session::OnSerialState(const SerialStatus& status) {
    reports_.serial = status;
    ++reports_.serialChanges;
    if (observer_ != nullptr && status.lost) {
        observer_->LinkLost(QStringLiteral("the port was lost"));
    }
}

void Session::OnNotAnswering(int timeouts) {
    if (observer_ != nullptr) {
        observer_->LinkLost(
            QStringLiteral("the instrument is not answering (%1 requests in a row)").arg(timeouts));
    }
}

}  // namespace vantrel::cli
