// The virtual instrument: a Modbus slave at address 1 with the instrument's
// register map, its capture engine, meters, outputs, GPIO, clock,
// calibration table, Lua transfers and boot loader. It knows nothing about
// sockets: a transport hands it one request frame and sends the reply it
// returns, so tests can drive it in-process exactly as the network does.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "calibration.h"
#include "capture.h"
#include "frontend.h"
#include "gpio_lines.h"
#include "link/modbus_frame.h"
#include "rng.h"

namespace vantrel::sim {

enum class Transport { Udp, Serial };

// Where a request came from; Lua output goes back there.
struct Peer {
    Transport transport = Transport::Udp;
    QHostAddress address;
    quint16 port = 0;
};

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
    SteadyClock clock;                              // empty: the real clock
};

struct InstrumentHooks {
    // Both return false when the interpreter's queue is full.
    std::function<bool(const QByteArray& code, const Peer& from)> runProgram;
    std::function<bool(const QByteArray& code, const Peer& from)> runCommand;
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
    static constexpr std::uint32_t kMaxProgramBytes = 1U << 20;
    static constexpr std::uint32_t kMaxFirmwareBytes = 2U << 20;
    static constexpr std::uint32_t kSectorBytes = 128U * 1024U;
    static constexpr std::uint32_t kRecordBytes = 512;
    static constexpr std::uint16_t kMaxReadRegisters = 1024;

    Instrument(InstrumentConfig config, InstrumentHooks hooks);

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
    enum class DacMode { Off, Generator, DcVoltage, RawVoltage, DcCurrent, RawCurrent };

    std::size_t Dispatch(const std::uint8_t* p, std::size_t n, const Peer& from, std::uint8_t* out);
    std::size_t Exception(std::uint8_t function, std::uint8_t code, std::uint8_t* out) const;
    std::size_t Ack(std::uint8_t function, std::uint8_t* out) const;

    std::size_t ReadBits(const std::uint8_t* p, std::uint16_t bits, std::uint8_t* out) const;
    std::size_t ReadRegisters(const std::uint8_t* p, std::uint8_t* out);
    std::size_t ReadWave(int channel, int block, std::uint16_t count, std::uint8_t* out) const;
    std::size_t WriteCoils(const std::uint8_t* p, std::size_t n, std::uint8_t* out);
    std::uint8_t WriteRegisters(std::uint16_t first, const std::uint16_t* words, int count);
    std::size_t FileRecord(const std::uint8_t* p, std::size_t n, std::uint8_t* out);
    std::size_t LuaFile(const std::uint8_t* p, std::size_t n, const Peer& from, std::uint8_t* out);
    std::size_t LuaCommand(const std::uint8_t* p, std::size_t n, const Peer& from,
                           std::uint8_t* out);

    std::uint8_t CheckValue(std::uint16_t reg, std::uint16_t value) const;
    std::uint8_t CheckBlock(std::uint16_t first, const std::uint16_t* words, int count) const;
    // Side effects of a stored write; a step that fails sets `exception`.
    void AfterWrite(std::uint16_t first, int count, std::uint8_t& exception);
    void PrepareRead(std::uint16_t first, int count);

    void PowerOn();
    void DefineRegisters();
    void TakeCapture();
    void UpdateDac(std::uint16_t reg);
    // The DAC code for millivolts (or microamperes) through the table.
    int DacCodeFor(double value, bool current) const;
    void UpdateTvcc(std::uint16_t reg);
    void CalibCommand(std::uint16_t value);
    void StoreCalibration();
    void FirmwareInfo();
    void FinishUpgrade(std::uint8_t& exception);
    void WriteDeviceRecord();

    // Physical state of the inputs and outputs.
    Wave DacOutput() const;  // what CH1 sees: volts
    double TvccVolts() const;
    double LoadMilliamps() const;
    void Measure();

    double Seconds() const;
    std::chrono::steady_clock::time_point Now() const;
    void PutFloat(std::uint16_t reg, double value);

    InstrumentConfig config_;
    InstrumentHooks hooks_;
    Frontend hw_;
    CalibTable calib_;
    CaptureEngine capture_;
    Rng rng_;
    GpioLines gpio_;
    std::chrono::steady_clock::time_point started_;

    std::vector<std::uint16_t> regs_;   // 65536 holding registers
    std::vector<std::uint8_t> access_;  // read/write flags per register
    std::array<std::uint8_t, 2304> reply_{};

    DacMode dacMode_ = DacMode::Off;
    int dacCode_ = 2048;
    int tvccSetting_ = -1;  // -1: TVCC off
    bool calibMode_ = false;

    QDateTime clockBase_;
    std::chrono::steady_clock::time_point clockSetAt_{};
    std::chrono::steady_clock::time_point measuredAt_{};
    bool measurementStale_ = true;

    std::vector<std::uint8_t> program_;
    std::uint32_t programTotal_ = 0;
    std::uint32_t programNext_ = 0;
    bool programOpen_ = false;

    std::vector<std::uint8_t> image_;
    std::vector<std::uint8_t> recordSeen_;
    std::uint32_t imageSize_ = 0;
    std::uint32_t imageReceived_ = 0;
    std::uint16_t erasedSectors_ = 0;  // bit n: sector n erased
    bool bootLoader_ = false;
    bool imageAnnounced_ = false;
    bool imageFinished_ = false;
    bool upgradeSession_ = false;  // the boot loader saw file information
    int delayMs_ = 0;
    bool unplugAfter_ = false;
    bool unplugged_ = false;
    std::uint32_t unit_ = 0;
};

}  // namespace vantrel::sim
