// The unit under test as the runner sees it: what each step asks of the
// instrument, whatever carries it there (the command line's link, the
// window's link, a fake in the tests). Every call blocks until it is done
// or has failed; a failure returns the reason in the line's words, a
// success an empty text. A call that needs an interface the station lacks
// (an upgrade without USB, Lua output without the network) fails with
// that reason.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "station/plan.h"

namespace vantrel::station {

struct DeviceInfo {
    std::string cpuId;            // 24 hex digits, upper case
    std::string hardwareVersion;  // "0200", as the device details show it
    std::string softwareVersion;
};

// The calibration table as the instrument holds it: its registers in order.
using CalibTable = std::vector<std::uint16_t>;

// The meters, and the raw ADC value behind each meter that has one, by the
// meters' names ("ch1_voltage").
struct Readings {
    std::map<std::string, double> meters;
    std::map<std::string, double> adc;
};

// One capture's measurements of a channel, by their names ("peak_to_peak_v");
// a measurement that could not be taken is absent.
using CaptureValues = std::map<std::string, double>;

class Unit {
  public:
    virtual ~Unit() = default;

    virtual std::string ReadDevice(DeviceInfo& info) = 0;
    // The operator's serial number, typed or scanned; empty text when none.
    virtual std::string AskSerial(std::string& serial) = 0;
    // Writes `image` and leaves the unit running it.
    virtual std::string Upgrade(const std::vector<std::uint8_t>& image) = 0;
    virtual std::string ReadCalib(CalibTable& table) = 0;
    virtual std::string WriteCalib(const CalibTable& table) = 0;
    virtual std::string SetOutput(const OutputSetting& setting) = 0;
    virtual std::string Settle(int ms) = 0;
    virtual std::string Read(Readings& readings) = 0;
    virtual std::string Capture(int channel, CaptureValues& values) = 0;
    virtual std::string WriteGpio(std::uint16_t pattern) = 0;
    virtual std::string ReadGpio(std::uint16_t& pattern) = 0;
    virtual std::string RunLua(const std::string& command, int waitMs, std::string& printed) = 0;
    // After a failed call: whether the unit went away (its cable pulled),
    // which makes the run interrupted rather than failed.
    virtual bool Gone() const = 0;
};

}  // namespace vantrel::station
