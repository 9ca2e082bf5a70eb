// The unit under test as the command line reaches it: through the link of
// the USB port, the network or both (the upgrade needs USB, Lua output the
// network), each call carried out as the matching command does it.
#pragma once

#include <atomic>

#include "session.h"
#include "station/unit.h"
#include "stop_signals.h"
#include "upgrade/upgrade_extension.h"

namespace vantrel::cli {

class StationUnit final : public station::Unit {
  public:
    // `usb` or `network` may be null, not both; `upgrade` runs the upgrade
    // steps of `usb`'s link. `stop` follows `stopSignals` after every call.
    StationUnit(Session* usb, Session* network, upgrade::UpgradeExtension* upgrade, quint16 luaPort,
                const StopSignals& stopSignals, std::atomic<bool>& stop);

    std::string ReadDevice(station::DeviceInfo& info) override;
    std::string AskSerial(std::string& serial) override;
    std::string Upgrade(const std::vector<std::uint8_t>& image) override;
    std::string ReadCalib(station::CalibTable& table) override;
    std::string WriteCalib(const station::CalibTable& table) override;
    std::string SetOutput(const station::OutputSetting& setting) override;
    std::string Settle(int ms) override;
    std::string Read(station::Readings& readings) override;
    std::string Capture(int channel, station::CaptureValues& values) override;
    std::string WriteGpio(std::uint16_t pattern) override;
    std::string ReadGpio(std::uint16_t& pattern) override;
    std::string RunLua(const std::string& command, int waitMs, std::string& printed) override;
    bool Gone() const override;

    // Between units: waits for this one to go (its cable pulled, or no
    // answer) and the next to answer. False when a stop came first.
    bool AwaitNext();
    // The unit's USB port is closed: it was lost, and the link has not yet
    // opened it again.
    bool PortLost() const;

  private:
    // After the reset that ends an upgrade: waits, within --timeout, for the
    // unit to answer again (its port may go and come back meanwhile).
    bool AwaitAnswer();
    Session& Main() { return usb_ ? *usb_ : *network_; }
    // The reason for a task that did not end with an answer.
    std::string Why(Session& session, Session::End end, const std::string& doing);
    std::string ReadBlock(std::uint16_t reg, std::uint16_t count, QByteArray& data);
    std::string WriteOne(std::uint16_t reg, std::uint16_t value);
    std::string WriteBlock(std::uint16_t reg, std::span<const std::uint16_t> words);
    std::string Done(std::string why);

    Session* usb_;
    Session* network_;
    upgrade::UpgradeExtension* upgrade_;
    quint16 luaPort_;
    const StopSignals& signals_;
    std::atomic<bool>& stop_;
};

}  // namespace vantrel::cli
