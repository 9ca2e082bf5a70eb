// Passes every report on to each receiver registered with it, in the order
// they were added. A window registers its pages here; each page overrides
// only the reports it shows, the others fall to LinkEvents' no-ops.
#pragma once

#include <vector>

#include "reports/link_events.h"

namespace vantrel {

class FanOutEvents final : public LinkEvents {
  public:
    // Receivers are not owned and must outlive the reports sent through here;
    // add them before the link starts, as the list is not guarded.
    void Add(LinkEvents& receiver) { receivers_.push_back(&receiver); }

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
    void Each(F&& call) {
        for (LinkEvents* r : receivers_) {
            call(*r);
        }
    }

    std::vector<LinkEvents*> receivers_;
};

}  // namespace vantrel
