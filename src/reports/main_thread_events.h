// Hands every report of the communication thread over to the main thread
// and waits until it has been handled there, so the main thread may read
// what the report points to and touch its windows.
#pragma once

#include <atomic>

#include <QObject>

#include "reports/link_events.h"

namespace vantrel {

class MainThreadEvents final : public LinkEvents {
  public:
    // `target` is called on the thread of `context`.
    MainThreadEvents(QObject* context, LinkEvents& target) : context_(context), target_(target) {}

    // After Close() reports are dropped: the windows they would reach are going.
    void Close() { closed_.store(true, std::memory_order_release); }

    void LogLine(LogTarget target, const QString& text) override;
    void SerialLine(const QString& text) override;
    void GpioMeterBlock(const readings::GpioMeterBlock& block) override;
    void AdcBlock(const readings::AdcValues& values) override;
    void CalibBlock(const calib::CalibBlock& block) override;
    void DeviceFound(const discovery::DeviceRecord& record, int index) override;
    void RegistersRead(std::uint16_t reg, std::span<const std::uint8_t> data) override;
    void WriteAcknowledged(std::uint8_t function, std::uint16_t reg, std::uint16_t value) override;
    void ExceptionReply(std::uint8_t function, std::uint8_t code) override;
    void CaptureReady() override;
    void CaptureAbandoned(std::uint16_t reg) override;
    void TaskFinished(std::int32_t taskCode, bool answered) override;
    void SerialStateChanged(const SerialStatus& status) override;
    void NotAnswering(int timeouts, std::int64_t sinceAnswerMs) override;
    void AnsweringAgain() override;
    void UpgradeMessage(UpgradeShow how, const QString& text) override;
    void UpgradeProgress(int percent, int seconds) override;
    void UpgradeUnitDone(const QString& cpuId, std::uint32_t bytes, double seconds,
                         bool ok) override;

  private:
    template <typename F>
    void HandOver(F&& call);

    QObject* context_;
    LinkEvents& target_;
    std::atomic<bool> closed_{false};
};

}  // namespace vantrel
