#include "reports/main_thread_events.h"

#include <QMetaObject>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#define VANTREL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANTREL_TSAN 1
#endif
#endif
#ifdef VANTREL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace vantrel {
namespace {

// The blocking queued call orders the two threads with a semaphore inside Qt,
// which the thread sanitizer cannot see; these mark the same order for it.
void MarkRelease([[maybe_unused]] void* token) {
#ifdef VANTREL_TSAN
    __tsan_release(token);
#endif
}

void MarkAcquire([[maybe_unused]] void* token) {
#ifdef VANTREL_TSAN
    __tsan_acquire(token);
#endif
}

// The call object Qt allocates on the communication thread and runs on the
// main thread. The last step of its construction releases and the first step
// of the call acquires, so the object's own bytes are ordered for the
// sanitizer as well as what the call touches.
template <typename F>
class MarkedCall {
  public:
    explicit MarkedCall(F& call) : call_(&call) {}
    MarkedCall(const MarkedCall& other) : call_(other.call_) { MarkRelease(this); }
    MarkedCall& operator=(const MarkedCall&) = delete;
    ~MarkedCall() = default;

    void operator()() const {
        MarkAcquire(const_cast<MarkedCall*>(this));
        (*call_)();
    }

  private:
    F* call_;
};

}  // namespace

template <typename F>
void MainThreadEvents::HandOver(F&& call) {
    if (closed_.load(std::memory_order_acquire)) {
        return;
    }
    if (QThread::currentThread() == context_->thread()) {
        call();
        return;
    }
    auto marked = [this, &call] {
        MarkAcquire(this);
        call();
        MarkRelease(this);
    };
    MarkRelease(this);
    QMetaObject::invokeMethod(context_, MarkedCall<decltype(marked)>(marked),
                              Qt::BlockingQueuedConnection);
    MarkAcquire(this);
}

void MainThreadEvents::LogLine(LogTarget target, const QString& text) {
    HandOver([&] { target_.LogLine(target, text); });
}
void MainThreadEvents::SerialLine(const QString& text) {
    HandOver([&] { target_.SerialLine(text); });
}
void MainThreadEvents::GpioMeterBlock(const readings::GpioMeterBlock& block) {
    HandOver([&] { target_.GpioMeterBlock(block); });
}
void MainThreadEvents::AdcBlock(const readings::AdcValues& values) {
    HandOver([&] { target_.AdcBlock(values); });
}
void MainThreadEvents::CalibBlock(const calib::CalibBlock& block) {
    HandOver([&] { target_.CalibBlock(block); });
}
void MainThreadEvents::DeviceFound(const discovery::DeviceRecord& record, int index) {
    HandOver([&] { target_.DeviceFound(record, index); });
}
void MainThreadEvents::RegistersRead(std::uint16_t reg, std::span<const std::uint8_t> data) {
    HandOver([&] { target_.RegistersRead(reg, data); });
}
void MainThreadEvents::WriteAcknowledged(std::uint8_t function, std::uint16_t reg,
                                         std::uint16_t value) {
    HandOver([&] { target_.WriteAcknowledged(function, reg, value); });
}
void MainThreadEvents::ExceptionReply(std::uint8_t function, std::uint8_t code) {
    HandOver([&] { target_.ExceptionReply(function, code); });
}
void MainThreadEvents::CaptureReady() {
    HandOver([&] { target_.CaptureReady(); });
}
void MainThreadEvents::CaptureAbandoned(std::uint16_t reg) {
    HandOver([&] { target_.CaptureAbandoned(reg); });
}
void MainThreadEvents::TaskFinished(std::int32_t taskCode, bool answered) {
    HandOver([&] { target_.TaskFinished(taskCode, answered); });
}
void MainThreadEvents::SerialStateChanged(const SerialStatus& status) {
    HandOver([&] { target_.SerialStateChanged(status); });
}
void MainThreadEvents::NotAnswering(int timeouts, std::int64_t sinceAnswerMs) {
    HandOver([&] { target_.NotAnswering(timeouts, sinceAnswerMs); });
}
void MainThreadEvents::AnsweringAgain() {
    HandOver([&] { target_.AnsweringAgain(); });
}
void MainThreadEvents::UpgradeMessage(UpgradeShow how, const QString& text) {
    HandOver([&] { target_.UpgradeMessage(how, text); });
}
void MainThreadEvents::UpgradeProgress(int percent, int seconds) {
    HandOver([&] { target_.UpgradeProgress(percent, seconds); });
}
void MainThreadEvents::UpgradeUnitDone(const QString& cpuId, std::uint32_t bytes, double seconds,
                                       bool ok) {
    HandOver([&] { target_.UpgradeUnitDone(cpuId, bytes, seconds, ok); });
}

}  // namespace vantrel
