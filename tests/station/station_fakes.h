// A unit under test in memory for the runner's tests: answers from fields
// the test sets, fails the calls it is told to, and logs every call.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "station/memory_store.h"
#include "station/unit.h"

namespace vantrel::station_test {

using namespace vantrel::station;

class FakeUnit final : public Unit {
  public:
    DeviceInfo device{"0123456789ABCDEF01234567", "0200", "0103"};
    std::string deviceAfterUpgrade = "0104";  // software version once flashed
    std::string serial = "SN-0001";
    Readings readings;
    CaptureValues capture;
    CalibTable table = CalibTable(232, 0x1111);
    std::uint16_t gpioMask = 0x3FF;  // lines that read back as written
    std::string luaPrinted = "ok\n";
    // Calls ("Upgrade", "Read", ...) that fail, and one that makes the unit go.
    std::vector<std::string> failing;
    std::string goneAt;
    // Run after each call, for tests that act between steps.
    std::function<void(const std::string& call)> after;

    std::vector<std::string> calls;
    std::vector<OutputSetting> outputs;
    std::vector<CalibTable> written;

    std::string ReadDevice(DeviceInfo& info) override {
        return Call("ReadDevice", [&] { info = device; });
    }
    std::string AskSerial(std::string& s) override {
        return Call("AskSerial", [&] { s = serial; });
    }
    std::string Upgrade(const std::vector<std::uint8_t>& image) override {
        return Call("Upgrade", [&] {
            flashed = image;
            device.softwareVersion = deviceAfterUpgrade;
        });
    }
    std::string ReadCalib(CalibTable& t) override {
        return Call("ReadCalib", [&] { t = table; });
    }
    std::string WriteCalib(const CalibTable& t) override {
        return Call("WriteCalib", [&] {
            written.push_back(t);
            table = t;
        });
    }
    std::string SetOutput(const OutputSetting& s) override {
        return Call("SetOutput", [&] { outputs.push_back(s); });
    }
    std::string Settle(int) override {
        return Call("Settle", [] {});
    }
    std::string Read(Readings& r) override {
        return Call("Read", [&] { r = readings; });
    }
    std::string Capture(int, CaptureValues& v) override {
        return Call("Capture", [&] { v = capture; });
    }
    std::string WriteGpio(std::uint16_t pattern) override {
        return Call("WriteGpio", [&] { gpio = pattern & gpioMask; });
    }
    std::string ReadGpio(std::uint16_t& pattern) override {
        return Call("ReadGpio", [&] { pattern = gpio; });
    }
    std::string RunLua(const std::string&, int, std::string& printed) override {
        return Call("RunLua", [&] { printed = luaPrinted; });
    }
    bool Gone() const override { return gone; }

    std::vector<std::uint8_t> flashed;
    bool gone = false;

  private:
    template <class Do>
    std::string Call(const std::string& name, Do&& act) {
        calls.push_back(name);
        std::string why;
        if (name == goneAt) {
            gone = true;
            why = "the unit went away";
        } else if (std::find(failing.begin(), failing.end(), name) != failing.end()) {
            why = name + " refused";
        } else {
            act();
        }
        if (after) {
            after(name);
        }
        return why;
    }
    std::uint16_t gpio = 0;
};

}  // namespace vantrel::station_test
