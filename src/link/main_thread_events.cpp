/*
 * Forwards link reports to target_ on the thread that context_ lives on. The report methods wrap
 * their call in a lambda for HandOver, which drops it once closed_ is set, runs it directly when
 * already on that thread, and otherwise queues it there and blocks until it has run.
 */
#include "link/main_thread_events.h"

#include <QMetaObject>
#include <QThread>

namespace vantrel {

template <typename F>
void MainThreadEvents::HandOver(F&& call) {
    if (closed_.load(std::memory_order_acquire)) {
        return;
    }
    // A blocking queued call to the caller's own thread would deadlock, so it runs in place.
    if (QThread::currentThread() == context_->thread()) {
        call();
        return;
    }
    // Blocking keeps the arguments alive for lambdas that capture by reference. The receiving
    // thread must keep processing events while it waits for the caller, as LinkThread::Stop does.
    QMetaObject::invokeMethod(context_, std::forward<F>(call), Qt::BlockingQueuedConnection);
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
// The span is not copied, so the target must copy what it wants to keep after returning.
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
void MainThreadEvents::TaskFinished(std::int32_t taskCode, bool answered) {
    HandOver([&] { target_.TaskFinished(taskCode, answered); });
}
void MainThreadEvents::SerialStateChanged(const SerialStatus& status) {
    HandOver([&] { target_.SerialStateChanged(status); });
}

}  // namespace vantrel
