// The virtual instrument: a Modbus slave at address 1 with the instrument's
// register map, and the parts behind it: outputs (DAC, TVCC, clock), inputs
// (meters and oscilloscope), calibration table, boot loader and Lua
// transfers. It knows nothing about sockets: a transport hands it one
// request frame and sends the reply it returns, so tests can drive it
// in-process exactly as the network does.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "boot_loader.h"
#include "calib_store.h"
#include "frame/modbus_frame.h"
#include "frontend.h"
#include "gpio_lines.h"
#include "inputs.h"
#include "lua_transfer.h"
#include "outputs.h"
#include "peer.h"
#include "slave.h"

namespace vantrel::sim {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

struct InstrumentConfig {
    frame::Mac mac{0x02, 0x56, 0x54, 0x00, 0x00, 0x01};
    std::array<std::uint8_t, 4> ip{127, 0, 0, 1};
    std::uint16_t udpPort = 30010;
    std::uint64_t seed = 1;
    QString statePath;  // empty: the calibration table lives in memory only
    int eraseMs = 50;
    bool replug = false;  // after an upgrade, leave and come back as a new unit
    std::vector<std::uint16_t> exceptionRegisters;  // writes answered with 04
    bool stampCaptures = false;                     // see CaptureEngine::StampOf
    SignalOptions signal;                           // noise, square edges, faults
    // The first unit's CPU id; the units plugged in after it draw theirs
    // from the seed. Empty: the first's too.
    std::optional<std::array<std::uint8_t, 12>> cpuId;
    // The software version a unit reports once an image was written whole;
    // empty: it keeps kSoftwareVersion.
    std::optional<std::uint16_t> flashedVersion;
    SteadyClock clock;  // empty: the real clock
};

struct InstrumentHooks {
    // Both return false when the interpreter's queue is full.
    LuaTransfer::Run runProgram;
    LuaTransfer::Run runCommand;
    // Lines for the simulator's standard output (firmware reports).
    std::function<void(const QString& line)> console;
};

struct Response {
    std::span<const std::uint8_t> bytes;  // empty: no reply
    int delayMs = 0;                      // the instrument is busy this long first
    bool unplugAfter = false;             // the unit goes away once this is sent
};

class Instrument {
  public:
    static constexpr std::uint16_t kHardwareVersion = 0x0200;
    static constexpr std::uint16_t kSoftwareVersion = 0x0103;
    static constexpr std::uint16_t kMaxReadRegisters = 1024;

    Instrument(InstrumentConfig config, InstrumentHooks hooks);
    // The parts refer to the registers, front-end and table held here.
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // One request: a plain frame for slave 1, or a broadcast frame behind a
    // 6-byte MAC prefix. Frames with a bad CRC, for another slave or for
    // another MAC get no reply. The bytes stay valid until the next call.
    Response Handle(const std::uint8_t* request, std::size_t length, const Peer& from);

    // The unplugged unit ignores every request until Replug makes it a new
    // unit (another CPU id, outputs and boot loader in their power-on state).
    void Unplug() { unplugged_ = true; }
    void Replug();

    std::array<std::uint8_t, 12> CpuId() const;
    // Shared with the Lua interpreter's GPIO functions.
    GpioLines& Gpio() { return gpio_; }

  private:
    // Access flags of a register.
    static constexpr std::uint8_t kRead = 1;
    static constexpr std::uint8_t kWrite = 2;

    // instrument.cpp: the frames.
    std::size_t Dispatch(const std::uint8_t* p, std::size_t n, const Peer& from, std::uint8_t* out);
    std::size_t Exception(std::uint8_t function, std::uint8_t code, std::uint8_t* out) const;
    // The short reply of the file and Lua functions: accepted or an exception.
    std::size_t Status(std::uint8_t function, std::uint8_t code, std::uint8_t* out) const;

    std::size_t ReadBits(const std::uint8_t* p, std::uint16_t bits, std::uint8_t* out) const;
    std::size_t ReadRegisters(const std::uint8_t* p, std::uint8_t* out);
    std::size_t ReadWave(int channel, int block, std::uint16_t count, std::uint8_t* out) const;
    std::size_t WriteCoil(const std::uint8_t* p, std::uint8_t* out);
    std::size_t WriteCoils(const std::uint8_t* p, std::size_t n, std::uint8_t* out);
    std::size_t WriteMultiple(const std::uint8_t* p, std::size_t n, std::uint8_t* out);
    std::uint8_t WriteRegisters(std::uint16_t first, const std::uint16_t* words, int count);

    // instrument_registers.cpp: what the registers do.
    void DefineRegisters();
    std::uint8_t CheckValue(std::uint16_t reg, std::uint16_t value) const;
    std::uint8_t CheckBlock(std::uint16_t first, const std::uint16_t* words, int count) const;
    // Side effects of a stored write: 0, or the exception code of a step
    // that failed.
    std::uint8_t AfterWrite(std::uint16_t first, int count);
    void CpuControl();
    void PrepareRead(std::uint16_t first, int count);

    void PowerOn();
    void WriteDeviceRecord();

    double Seconds() const;
    std::chrono::steady_clock::time_point Now() const;

    InstrumentConfig config_;
    Frontend hw_;
    GpioLines gpio_;
    std::chrono::steady_clock::time_point started_;

    RegisterFile regs_;                 // 65536 holding registers
    std::vector<std::uint8_t> access_;  // read/write flags per register
    std::array<std::uint8_t, 2304> reply_{};

    CalibStore calib_;
    Outputs outputs_;
    Inputs inputs_;
    BootLoader boot_;
    LuaTransfer lua_;

    int delayMs_ = 0;
    bool unplugAfter_ = false;
    bool unplugged_ = false;
    std::uint32_t unit_ = 0;
};

}  // namespace vantrel::sim
