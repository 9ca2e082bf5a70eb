/*
 * Holds empty bodies for the link's handlers: a call that ends in one of them returns at once,
 * changes no state and reports nothing back. The parameters are unnamed because none is read.
 */
#include "reports/link_events.h"

namespace vantrel {

// Every report is optional: a client overrides what it shows.
void LinkEvents::LogLine(LogTarget, const QString&) {}
void LinkEvents::SerialLine(const QString&) {}
void LinkEvents::GpioMeterBlock(const readings::GpioMeterBlock&) {}
void LinkEvents::AdcBlock(const readings::AdcValues&) {}
void LinkEvents::CalibBlock(const calib::CalibBlock&) {}
void LinkEvents::DeviceFound(const discovery::DeviceRecord&, int) {}
// The span points into the receive buffer and is valid only during the call; nothing is kept here,
// so no copy is needed.
void LinkEvents::RegistersRead(std::uint16_t, std::span<const std::uint8_t>) {}
void LinkEvents::WriteAcknowledged(std::uint8_t, std::uint16_t, std::uint16_t) {}
void LinkEvents::ExceptionReply(std::uint8_t, std::uint8_t) {}
void LinkEvents::CaptureReady() {}
void LinkEvents::CaptureAbandoned(std::uint16_t) {}
void LinkEvents::TaskFinished(std::int32_t, bool) {}
void LinkEvents::SerialStateChanged(const SerialStatus&) {}
void LinkEvents::NotAnswering(int, std::int64_t) {}
void LinkEvents::AnsweringAgain() {}
void LinkEvents::UpgradeMessage(UpgradeShow, const QString&) {}
void LinkEvents::UpgradeProgress(int, int) {}
void LinkEvents::UpgradeUnitDone(const QString&, std::uint32_t, double, bool) {}

}  // namespace vantrel
