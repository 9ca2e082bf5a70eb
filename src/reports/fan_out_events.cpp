#include "reports/fan_out_events.h"

namespace vantrel {

void FanOutEvents::LogLine(LogTarget target, const QString& text) {
    Each([&](LinkEvents& r) { r.LogLine(target, text); });
}
void FanOutEvents::SerialLine(const QString& text) {
    Each([&](LinkEvents& r) { r.SerialLine(text); });
}
void FanOutEvents::GpioMeterBlock(const readings::GpioMeterBlock& block) {
    Each([&](LinkEvents& r) { r.GpioMeterBlock(block); });
}
void FanOutEvents::AdcBlock(const readings::AdcValues& values) {
    Each([&](LinkEvents& r) { r.AdcBlock(values); });
}
void FanOutEvents::CalibBlock(const calib::CalibBlock& block) {
    Each([&](LinkEvents& r) { r.CalibBlock(block); });
}
void FanOutEvents::DeviceFound(const discovery::DeviceRecord& record, int index) {
    Each([&](LinkEvents& r) { r.DeviceFound(record, index); });
}
void FanOutEvents::RegistersRead(std::uint16_t reg, std::span<const std::uint8_t> data) {
    Each([&](LinkEvents& r) { r.RegistersRead(reg, data); });
}
void FanOutEvents::WriteAcknowledged(std::uint8_t function, std::uint16_t reg,
                                     std::uint16_t value) {
    Each([&](LinkEvents& r) { r.WriteAcknowledged(function, reg, value); });
}
void FanOutEvents::ExceptionReply(std::uint8_t function, std::uint8_t code) {
    Each([&](LinkEvents& r) { r.ExceptionReply(function, code); });
}
void FanOutEvents::CaptureReady() {
    Each([](LinkEvents& r) { r.CaptureReady(); });
}
void FanOutEvents::CaptureAbandoned(std::uint16_t reg) {
    Each([&](LinkEvents& r) { r.CaptureAbandoned(reg); });
}
void FanOutEvents::TaskFinished(std::int32_t taskCode, bool answered) {
    Each([&](LinkEvents& r) { r.TaskFinished(taskCode, answered); });
}
void FanOutEvents::SerialStateChanged(const SerialStatus& status) {
    Each([&](LinkEvents& r) { r.SerialStateChanged(status); });
}
void FanOutEvents::NotAnswering(int timeouts, std::int64_t sinceAnswerMs) {
    Each([&](LinkEvents& r) { r.NotAnswering(timeouts, sinceAnswerMs); });
}
void FanOutEvents::AnsweringAgain() {
    Each([](LinkEvents& r) { r.AnsweringAgain(); });
}
void FanOutEvents::UpgradeMessage(UpgradeShow how, const QString& text) {
    Each([&](LinkEvents& r) { r.UpgradeMessage(how, text); });
}
void FanOutEvents::UpgradeProgress(int percent, int seconds) {
    Each([&](LinkEvents& r) { r.UpgradeProgress(percent, seconds); });
}
void FanOutEvents::UpgradeUnitDone(const QString& cpuId, std::uint32_t bytes, double seconds,
                                   bool ok) {
    Each([&](LinkEvents& r) { r.UpgradeUnitDone(cpuId, bytes, seconds, ok); });
}

}  // namespace vantrel
