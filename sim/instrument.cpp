#include "instrument.h"

#include <QCryptographicHash>
#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "registers/register_map.h"

namespace vantrel::sim {
namespace {

using namespace reg;
using frame::ReadU16BE;
using frame::ReadU32BE;
using frame::WriteU16BE;

constexpr std::uint8_t kRead = 1;
constexpr std::uint8_t kWrite = 2;

constexpr std::uint8_t kIllegalFunction = 1;
constexpr std::uint8_t kIllegalAddress = 2;
constexpr std::uint8_t kIllegalValue = 3;
constexpr std::uint8_t kDeviceFailure = 4;
constexpr std::uint8_t kBusy = 6;

constexpr int kRegisterSpace = 0x10000;
constexpr std::uint16_t kMaxCoils = 2000;
constexpr std::uint16_t kMaxCoilWrite = 0x7B0;
constexpr std::uint8_t kFileReference = 6;
constexpr std::uint16_t kFileNumber = 1;
// One bit per flash sector in the erase record.
static_assert(Instrument::kMaxFirmwareBytes / Instrument::kSectorBytes <= 16);
constexpr std::uint16_t kPresenceRunning = 1;
constexpr std::uint16_t kPresenceBootLoader = 2;

// The meters take a new measurement at most this often, so a 0x0008 read
// and the 0x0040 read behind it describe the same measurement.
constexpr auto kMeasureInterval = std::chrono::milliseconds(20);

// What is wired to the inputs: the DAC drives a 100 Ω burden in current
// mode; a 330 Ω device under test hangs on TVCC through a 0.1 Ω shunt;
// 10 kΩ NTC (B 3950) in a room at 25 °C; the board's own pull-ups draw
// 0.8 mA from TVCC.
constexpr double kBurdenOhms = 100.0;
constexpr double kLoadKiloohms = 0.33;
constexpr double kShuntOhms = 0.1;
constexpr double kPullupMilliamps = 0.8;
constexpr double kNtcR25 = 10.0;
constexpr double kNtcBeta = 3950.0;
constexpr double kKelvin = 273.15;
constexpr double kAdcNoise = 1.5;  // counts, standard deviation

// CH2 is wired to the instrument's 1 kHz, 0..3.3 V test output.
const Wave kTestSquare{Wave::Shape::Square, 0.0, 3.3, 1000.0, 0.5};

bool Touches(int first, int count, int reg, int regs = 1) {
    return first < reg + regs && reg < first + count;
}

std::uint64_t MacBits(const frame::Mac& mac) {
    std::uint64_t v = 0;
    for (std::uint8_t b : mac) {
        v = (v << 8) | b;
    }
    return v;
}

double NtcKiloohms(double celsius) {
    return kNtcR25 * std::exp(kNtcBeta * (1.0 / (celsius + kKelvin) - 1.0 / (25.0 + kKelvin)));
}

double NtcCelsius(double kiloohms) {
    if (!(kiloohms > 0.0)) {
        return 150.0;  // a shorted sensor reads as the hot end of the scale
    }
    return 1.0 / (1.0 / (25.0 + kKelvin) + std::log(kiloohms / kNtcR25) / kNtcBeta) - kKelvin;
}

std::size_t Finish(std::uint8_t* out, std::size_t length) {
    frame::AppendCrc(out, length);
    return length + 2;
}

}  // namespace

Instrument::Instrument(InstrumentConfig config, InstrumentHooks hooks)
    : config_(std::move(config)),
      hooks_(std::move(hooks)),
      hw_(Frontend::ForUnit(MixBits(config_.seed, MacBits(config_.mac)))),
      calib_(CalibTable::Defaults()),
      rng_(MixBits(config_.seed, 0x6E6F697365ULL)),
      regs_(kRegisterSpace, 0),
      access_(kRegisterSpace, 0),
      program_(kMaxProgramBytes),
      image_(kMaxFirmwareBytes),
      recordSeen_(kMaxFirmwareBytes / kRecordBytes + 1) {
    if (!config_.clock) {
        config_.clock = [] { return std::chrono::steady_clock::now(); };
    }
    started_ = Now();
    if (!config_.statePath.isEmpty()) {
        calib_.Load(config_.statePath);
    }
    std::copy(calib_.words.begin(), calib_.words.end(), regs_.begin() + kCalibTable);
    DefineRegisters();
    WriteDeviceRecord();
    PowerOn();
}

std::chrono::steady_clock::time_point Instrument::Now() const {
    return config_.clock();
}

double Instrument::Seconds() const {
    return std::chrono::duration<double>(Now() - started_).count();
}

void Instrument::DefineRegisters() {
    auto define = [this](std::uint16_t first, int count, std::uint8_t access) {
        for (int i = 0; i < count; ++i) {
            access_[first + i] |= access;
        }
    };
    const std::uint8_t rw = kRead | kWrite;
    define(kGpioMeterBlock, kGpioMeterCount, kRead);
    define(kAdcBlock, kAdcCount, kRead);
    define(kDacRawVoltage, kTvccVoltage - kDacRawVoltage + 1, rw);
    define(kGeneratorBlock, kGeneratorCount, rw);
    define(kGpioOutput, kGpioLines, rw);
    define(kClock, kClockCount, rw);
    define(kCaptureSettingsBlock, kCaptureSettingsCount, rw);
    define(kCurrentRange, 1, rw);
    define(kCaptureTrigger, 1, rw);
    define(kCalibCommand, 1, rw);
    define(kCalibTable, kCalibCount, rw);
    define(kDeviceRecord, kDeviceRecordCount, kRead);
    define(kNetworkParams, kNetworkParamsCount, kWrite);
    define(kCpuControl, 1, rw);
    define(kPresenceProbe, 1, kRead);
    define(kFirmwareInfo, kFirmwareInfoCount, rw);
    define(kEraseSector, 1, rw);
    define(kProgramEnd, 1, rw);
}

std::array<std::uint8_t, 12> Instrument::CpuId() const {
    Rng r(MixBits(config_.seed + 0x9E3779B97F4A7C15ULL * unit_, MacBits(config_.mac)));
    std::array<std::uint8_t, 12> id{};
    for (std::size_t i = 0; i < id.size(); i += 4) {
        const std::uint64_t v = r.Next();
        for (std::size_t k = 0; k < 4; ++k) {
            id[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
        }
    }
    return id;
}

void Instrument::WriteDeviceRecord() {
    const auto id = CpuId();
    for (int i = 0; i < 6; ++i) {
        regs_[kDeviceCpuId + i] = static_cast<std::uint16_t>((id[2 * i] << 8) | id[2 * i + 1]);
    }
    regs_[kDeviceHardVer] = kHardwareVersion;
    regs_[kDeviceSoftVer] = kSoftwareVersion;
    const auto& mac = config_.mac;
    for (int i = 0; i < 3; ++i) {
        regs_[kDeviceMac + i] = static_cast<std::uint16_t>((mac[2 * i] << 8) | mac[2 * i + 1]);
    }
    auto putAddress = [this](std::uint16_t reg, std::array<std::uint8_t, 4> a) {
        regs_[reg] = static_cast<std::uint16_t>((a[0] << 8) | a[1]);
        regs_[reg + 1] = static_cast<std::uint16_t>((a[2] << 8) | a[3]);
    };
    const auto& ip = config_.ip;
    const bool loopback = ip[0] == 127;
    putAddress(kDeviceIp, ip);
    putAddress(kDeviceMask, loopback ? std::array<std::uint8_t, 4>{255, 0, 0, 0}
                                     : std::array<std::uint8_t, 4>{255, 255, 255, 0});
    putAddress(kDeviceGateway, loopback ? ip : std::array<std::uint8_t, 4>{ip[0], ip[1], ip[2], 1});
    regs_[kDevicePort] = config_.udpPort;
    putAddress(kDeviceSysIp, {0, 0, 0, 0});  // no management system configured
    regs_[kDeviceSysPort] = 0;
}

void Instrument::PowerOn() {
    std::fill(regs_.begin() + kDacRawVoltage, regs_.begin() + kTvccVoltage + 1, 0);
    dacMode_ = DacMode::Off;
    dacCode_ = 2048;
    tvccSetting_ = -1;

    const std::uint16_t generator[kGeneratorCount] = {
        1, 1, static_cast<std::uint16_t>(-5000), 5000, 0, 1000, 50, 0, 0, 0};
    std::copy(std::begin(generator), std::end(generator), regs_.begin() + kGeneratorBlock);

    std::fill(regs_.begin() + kGpioOutput, regs_.begin() + kGpioOutput + kGpioLines, 0);
    gpio_.xRow.store(0);
    gpio_.yRow.store(0);

    clockBase_ = QDateTime::currentDateTime();
    clockBase_.setTime(
        QTime(clockBase_.time().hour(), clockBase_.time().minute(), clockBase_.time().second()));
    clockSetAt_ = Now();

    // Scope: voltage mode, DC, widest ranges, 1 MHz, 1K samples, auto
    // trigger at 0 V on the rising edge of CH1, both channels, running.
    const std::uint16_t scope[kCaptureSettingsCount] = {0, 1,     1,  0, 0, 0, 0, 12,
                                                        0, 32767, 50, 0, 0, 1, 3, 1};
    std::copy(std::begin(scope), std::end(scope), regs_.begin() + kCaptureSettingsBlock);
    regs_[kCurrentRange] = 0;
    regs_[kCaptureTrigger] = 0;

    calibMode_ = false;
    regs_[kCalibCommand] = kCalibOff;

    regs_[kCpuControl] = 0;
    std::fill(regs_.begin() + kFirmwareInfo, regs_.begin() + kProgramEnd + 1, 0);
    bootLoader_ = false;
    imageAnnounced_ = false;
    imageFinished_ = false;
    upgradeSession_ = false;
    imageSize_ = 0;
    imageReceived_ = 0;
    erasedSectors_ = 0;
    programOpen_ = false;

    measurementStale_ = true;
    TakeCapture();
}

void Instrument::Replug() {
    ++unit_;
    unplugged_ = false;
    WriteDeviceRecord();
    PowerOn();
}

Response Instrument::Handle(const std::uint8_t* request, std::size_t length, const Peer& from) {
    if (unplugged_) {
        return {};
    }
    delayMs_ = 0;
    unplugAfter_ = false;
    std::size_t n = 0;
    if (length >= 4 && frame::CrcValid(request, length)) {
        if (request[0] != kSlaveAddress) {
            return {};
        }
        n = Dispatch(request, length, from, reply_.data());
    } else if (length >= 6 + 4 && request[6] == kSlaveAddress &&
               frame::CrcValid(request + 6, length - 6)) {
        frame::Mac target{};
        std::copy(request, request + 6, target.begin());
        if (target != frame::kAllDevices && target != config_.mac) {
            return {};
        }
        n = Dispatch(request + 6, length - 6, from, reply_.data() + 6);
        if (n == 0) {
            return {};
        }
        std::copy(config_.mac.begin(), config_.mac.end(), reply_.begin());
        n += 6;
    }
    if (n == 0) {
        return {};
    }
    return Response{std::span<const std::uint8_t>(reply_.data(), n), delayMs_, unplugAfter_};
}

std::size_t Instrument::Exception(std::uint8_t function, std::uint8_t code,
                                  std::uint8_t* out) const {
    out[0] = kSlaveAddress;
    out[1] = static_cast<std::uint8_t>(function | kFnException);
    out[2] = code;
    return Finish(out, 3);
}

std::size_t Instrument::Ack(std::uint8_t function, std::uint8_t* out) const {
    out[0] = kSlaveAddress;
    out[1] = function;
    out[2] = 0;  // status: accepted
    return Finish(out, 3);
}

std::size_t Instrument::Dispatch(const std::uint8_t* p, std::size_t n, const Peer& from,
                                 std::uint8_t* out) {
    const std::uint8_t function = p[1];
    switch (function) {
        case kFnReadCoils:
        case kFnReadDiscrete:
        case kFnReadHolding:
        case kFnWriteCoil:
        case kFnWriteSingle:
            if (n != 8) {
                return Exception(function, kIllegalValue, out);
            }
            break;
        default:
            break;
    }
    switch (function) {
        case kFnReadCoils:
            return ReadBits(p, gpio_.yRow.load(), out);
        case kFnReadDiscrete:
            return ReadBits(p, gpio_.xRow.load(), out);
        case kFnReadHolding:
            return ReadRegisters(p, out);
        case kFnWriteCoil: {
            const std::uint16_t coil = ReadU16BE(p + 2);
            const std::uint16_t value = ReadU16BE(p + 4);
            if (coil >= GpioLines::kLines) {
                return Exception(function, kIllegalAddress, out);
            }
            if (value != 0xFF00 && value != 0x0000) {
                return Exception(function, kIllegalValue, out);
            }
            GpioLines::SetBit(gpio_.yRow, coil, value == 0xFF00);
            std::memcpy(out, p, 8);
            return 8;
        }
        case kFnWriteSingle: {
            const std::uint16_t value = ReadU16BE(p + 4);
            if (const std::uint8_t code = WriteRegisters(ReadU16BE(p + 2), &value, 1)) {
                return Exception(function, code, out);
            }
            std::memcpy(out, p, 8);
            return 8;
        }
        case kFnWriteCoils:
            return WriteCoils(p, n, out);
        case kFnWriteMultiple: {
            if (n < 9) {
                return Exception(function, kIllegalValue, out);
            }
            const std::uint16_t first = ReadU16BE(p + 2);
            const std::uint16_t count = ReadU16BE(p + 4);
            if (count == 0 || count > frame::kMaxWriteWords || n != 9 + 2U * count ||
                p[6] != static_cast<std::uint8_t>(2 * count)) {
                return Exception(function, kIllegalValue, out);
            }
            std::array<std::uint16_t, frame::kMaxWriteWords> words{};
            for (int i = 0; i < count; ++i) {
                words[i] = ReadU16BE(p + 7 + 2 * i);
            }
            if (const std::uint8_t code = WriteRegisters(first, words.data(), count)) {
                return Exception(function, code, out);
            }
            std::memcpy(out, p, 6);
            return Finish(out, 6);
        }
        case kFnWriteFileRecord:
            return FileRecord(p, n, out);
        case kFnLuaFile:
            return LuaFile(p, n, from, out);
        case kFnLuaCommand:
            return LuaCommand(p, n, from, out);
        default:
            return Exception(function, kIllegalFunction, out);
    }
}

std::size_t Instrument::ReadBits(const std::uint8_t* p, std::uint16_t bits,
                                 std::uint8_t* out) const {
    const std::uint16_t first = ReadU16BE(p + 2);
    const std::uint16_t count = ReadU16BE(p + 4);
    if (count == 0 || count > kMaxCoils) {
        return Exception(p[1], kIllegalValue, out);
    }
    if (first + count > GpioLines::kLines) {
        return Exception(p[1], kIllegalAddress, out);
    }
    const auto bytes = static_cast<std::uint8_t>((count + 7) / 8);
    out[0] = kSlaveAddress;
    out[1] = p[1];
    out[2] = bytes;
    const auto shifted = static_cast<unsigned>(bits >> first) & ((1U << count) - 1U);
    for (int i = 0; i < bytes; ++i) {
        out[3 + i] = static_cast<std::uint8_t>(shifted >> (8 * i));
    }
    return Finish(out, 3U + bytes);
}

std::size_t Instrument::ReadRegisters(const std::uint8_t* p, std::uint8_t* out) {
    const std::uint16_t first = ReadU16BE(p + 2);
    const std::uint16_t count = ReadU16BE(p + 4);
    if (count == 0 || count > kMaxReadRegisters) {
        return Exception(kFnReadHolding, kIllegalValue, out);
    }
    if (first >= kWaveCh1 && first <= kWaveCh1 + kWaveBlockLast) {
        return ReadWave(0, first - kWaveCh1, count, out);
    }
    if (first >= kWaveCh2 && first <= kWaveCh2 + kWaveBlockLast) {
        return ReadWave(1, first - kWaveCh2, count, out);
    }
    if (first + count > kRegisterSpace) {
        return Exception(kFnReadHolding, kIllegalAddress, out);
    }
    for (int a = first; a < first + count; ++a) {
        if ((access_[a] & kRead) == 0) {
            return Exception(kFnReadHolding, kIllegalAddress, out);
        }
    }
    PrepareRead(first, count);
    out[0] = kSlaveAddress;
    out[1] = kFnReadHolding;
    out[2] = static_cast<std::uint8_t>(2 * count);  // only the low 8 bits fit
    for (int i = 0; i < count; ++i) {
        WriteU16BE(regs_[first + i], out + 3 + 2 * i);
    }
    return Finish(out, 3U + 2U * count);
}

std::size_t Instrument::ReadWave(int channel, int block, std::uint16_t count,
                                 std::uint8_t* out) const {
    // The address counts blocks of 256 samples; a request takes up to one
    // block, two registers a sample.
    if (count > kWaveBlockRegisters || count % 2 != 0) {
        return Exception(kFnReadHolding, kIllegalValue, out);
    }
    out[0] = kSlaveAddress;
    out[1] = kFnReadHolding;
    out[2] = static_cast<std::uint8_t>(2 * count);
    std::memcpy(out + 3, capture_.Bytes(channel, block * kWaveBlockSamples), 2U * count);
    return Finish(out, 3U + 2U * count);
}

std::size_t Instrument::WriteCoils(const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    if (n < 9) {
        return Exception(kFnWriteCoils, kIllegalValue, out);
    }
    const std::uint16_t first = ReadU16BE(p + 2);
    const std::uint16_t count = ReadU16BE(p + 4);
    const std::size_t bytes = (count + 7U) / 8U;
    if (count == 0 || count > kMaxCoilWrite || n != 9 + bytes ||
        p[6] != static_cast<std::uint8_t>(bytes)) {
        return Exception(kFnWriteCoils, kIllegalValue, out);
    }
    if (first + count > GpioLines::kLines) {
        return Exception(kFnWriteCoils, kIllegalAddress, out);
    }
    for (int i = 0; i < count; ++i) {
        GpioLines::SetBit(gpio_.yRow, first + i, ((p[7 + i / 8] >> (i % 8)) & 1U) != 0);
    }
    std::memcpy(out, p, 6);
    return Finish(out, 6);
}

std::uint8_t Instrument::WriteRegisters(std::uint16_t first, const std::uint16_t* words,
                                        int count) {
    if (first + count > kRegisterSpace) {
        return kIllegalAddress;
    }
    for (int i = 0; i < count; ++i) {
        if ((access_[first + i] & kWrite) == 0) {
            return kIllegalAddress;
        }
    }
    for (std::uint16_t failing : config_.exceptionRegisters) {
        if (Touches(first, count, failing)) {
            return kDeviceFailure;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (const std::uint8_t code = CheckValue(static_cast<std::uint16_t>(first + i), words[i])) {
            return code;
        }
    }
    if (const std::uint8_t code = CheckBlock(first, words, count)) {
        return code;
    }
    std::copy(words, words + count, regs_.begin() + first);
    std::uint8_t code = 0;
    AfterWrite(first, count, code);
    return code;
}

std::uint8_t Instrument::CheckValue(std::uint16_t reg, std::uint16_t value) const {
    auto atMost = [value](std::size_t max) -> std::uint8_t {
        return value <= max ? 0 : kIllegalValue;
    };
    if (reg >= kGpioOutput && reg < kGpioOutput + kGpioLines) {
        return atMost(1);
    }
    switch (reg) {
        case kDacRawVoltage:
        case kDacRawCurrent:
            return atMost(Frontend::kDacMaxCode);
        case kTvccRaw:
            return atMost(Frontend::kTvccMaxSetting);
        case kGenWaveType:
            return atMost(3);
        case kGenDuty:
            return atMost(100);
        case kGenRunFlag:
        case kCh1Coupling:
        case kCh2Coupling:
        case kTriggerChannel:
        case kTriggerEdge:
        case kRunFlag:
        case kCurrentRange:
        case kCaptureTrigger:
            return atMost(1);
        case kMeasureMode:
        case kTriggerMode:
            return atMost(2);
        case kCh1Range:
        case kCh2Range:
            return atMost(7);
        case kSampleRate:
            return atMost(kSampleRates.size() - 1);
        case kSampleDepth:
            return atMost(kSampleDepths.size() - 1);
        case kTriggerPosition:
            return atMost(100);
        case kChannelEnable:
            return atMost(3);
        case kCalibCommand:
            return value == kCalibOff || value == kCalibOn || value == kCalibReset ? std::uint8_t{0}
                                                                                   : kIllegalValue;
        case kCpuControl:
            return value == kCpuReset || value == kCpuEnterBoot ? std::uint8_t{0} : kIllegalValue;
        case kEraseSector: {
            if (!imageAnnounced_) {
                return kDeviceFailure;
            }
            const auto sectors = (imageSize_ + kSectorBytes - 1) / kSectorBytes;
            return value < sectors ? std::uint8_t{0} : kIllegalValue;
        }
        case kProgramEnd:
            return value == 1 ? std::uint8_t{0} : kIllegalValue;
        default:
            return 0;
    }
}

std::uint8_t Instrument::CheckBlock(std::uint16_t first, const std::uint16_t* words,
                                    int count) const {
    // Values that only make sense together: look at the registers as they
    // will be after the write.
    auto after = [&](std::uint16_t reg) {
        return Touches(first, count, reg) ? words[reg - first] : regs_[reg];
    };
    if (Touches(first, count, kClock, kClockCount)) {
        const QDateTime now = clockBase_.addMSecs(
            std::chrono::duration_cast<std::chrono::milliseconds>(Now() - clockSetAt_).count());
        auto field = [&](int i, int current) {
            return Touches(first, count, kClock + i) ? int{words[kClock + i - first]} : current;
        };
        const QDate date(field(0, now.date().year()), field(1, now.date().month()),
                         field(2, now.date().day()));
        const QTime time(field(3, now.time().hour()), field(4, now.time().minute()),
                         field(5, now.time().second()));
        if (!date.isValid() || !time.isValid()) {
            return kIllegalValue;
        }
    }
    if (Touches(first, count, kFirmwareInfo, kFirmwareInfoCount)) {
        const std::uint32_t size =
            (std::uint32_t{after(kFirmwareInfo + 3)} << 16) | after(kFirmwareInfo + 4);
        if (size > kMaxFirmwareBytes) {
            return kIllegalValue;
        }
    }
    return 0;
}

void Instrument::AfterWrite(std::uint16_t first, int count, std::uint8_t& exception) {
    measurementStale_ = true;
    for (int a = first; a < first + count; ++a) {
        if (a >= kDacRawVoltage && a <= kDcCurrent) {
            UpdateDac(static_cast<std::uint16_t>(a));
        } else if (a == kTvccRaw || a == kTvccVoltage) {
            UpdateTvcc(static_cast<std::uint16_t>(a));
        }
    }
    if (Touches(first, count, kGeneratorBlock, kGeneratorCount)) {
        if (regs_[kGenRunFlag] == 1) {
            dacMode_ = DacMode::Generator;
        } else if (dacMode_ == DacMode::Generator) {
            dacMode_ = DacMode::Off;
        }
    }
    if (Touches(first, count, kGpioOutput, kGpioLines)) {
        std::uint16_t x = 0;
        for (int n = 0; n < kGpioLines; ++n) {
            x = static_cast<std::uint16_t>(x | ((regs_[kGpioOutput + n] & 1U) << n));
        }
        gpio_.xRow.store(x);
    }
    if (Touches(first, count, kClock, kClockCount)) {
        // Registers not written keep the running time (CheckBlock used the
        // same rule); the written ones replace it.
        const QDateTime now = clockBase_.addMSecs(
            std::chrono::duration_cast<std::chrono::milliseconds>(Now() - clockSetAt_).count());
        auto field = [&](int i, int current) {
            return Touches(first, count, kClock + i) ? int{regs_[kClock + i]} : current;
        };
        clockBase_ = QDateTime(QDate(field(0, now.date().year()), field(1, now.date().month()),
                                     field(2, now.date().day())),
                               QTime(field(3, now.time().hour()), field(4, now.time().minute()),
                                     field(5, now.time().second())));
        clockSetAt_ = Now();
    }
    if (Touches(first, count, kCaptureTrigger) && regs_[kCaptureTrigger] == 1) {
        TakeCapture();
    }
    if (Touches(first, count, kCalibCommand)) {
        CalibCommand(regs_[kCalibCommand]);
    }
    if (Touches(first, count, kCalibTable, kCalibCount)) {
        std::copy(regs_.begin() + kCalibTable, regs_.begin() + kCalibTable + kCalibCount,
                  calib_.words.begin());
        StoreCalibration();
    }
    if (Touches(first, count, kFirmwareInfo, kFirmwareInfoCount)) {
        FirmwareInfo();
    }
    if (Touches(first, count, kEraseSector)) {
        erasedSectors_ = static_cast<std::uint16_t>(erasedSectors_ | (1U << regs_[kEraseSector]));
        delayMs_ = config_.eraseMs;
    }
    if (Touches(first, count, kProgramEnd)) {
        FinishUpgrade(exception);
    }
    if (Touches(first, count, kCpuControl)) {
        if (regs_[kCpuControl] == kCpuEnterBoot) {
            bootLoader_ = true;
        } else if (config_.replug && upgradeSession_) {
            // The new firmware starts and the USB device re-enumerates;
            // for a batch this is where the next unit gets plugged in.
            unplugAfter_ = true;
        } else {
            PowerOn();
        }
    }
}

void Instrument::PrepareRead(std::uint16_t first, int count) {
    if (Touches(first, count, kGpioMeterBlock, kGpioMeterCount) ||
        Touches(first, count, kAdcBlock, kAdcCount)) {
        if (measurementStale_ || Now() - measuredAt_ >= kMeasureInterval) {
            Measure();
        }
        regs_[kGpioWordX] = gpio_.xRow.load();
        regs_[kGpioWordY] = gpio_.yRow.load();
    }
    if (Touches(first, count, kClock, kClockCount)) {
        const QDateTime now = clockBase_.addMSecs(
            std::chrono::duration_cast<std::chrono::milliseconds>(Now() - clockSetAt_).count());
        const int fields[kClockCount] = {now.date().year(),   now.date().month(),
                                         now.date().day(),    now.time().hour(),
                                         now.time().minute(), now.time().second()};
        for (int i = 0; i < kClockCount; ++i) {
            regs_[kClock + i] = static_cast<std::uint16_t>(fields[i]);
        }
    }
    if (Touches(first, count, kPresenceProbe)) {
        regs_[kPresenceProbe] = bootLoader_ ? kPresenceBootLoader : kPresenceRunning;
        // The upgrade program probes for the unit after a batch transfer and
        // waits for it to go away: that is when the operator pulls the cable.
        if (config_.replug && upgradeSession_) {
            unplugAfter_ = true;
        }
    }
}

int Instrument::DacCodeFor(double value, bool current) const {
    const PointSet points = current ? calib_.DacCurrent() : calib_.DacVoltage();
    const double code = MapInverse(points, value);
    if (!std::isfinite(code)) {
        return 0;
    }
    return static_cast<int>(std::lround(std::clamp(code, 0.0, double{Frontend::kDacMaxCode})));
}

void Instrument::UpdateDac(std::uint16_t reg) {
    const std::uint16_t value = regs_[reg];
    switch (reg) {
        case kDacRawVoltage:
            dacMode_ = DacMode::RawVoltage;
            dacCode_ = value;
            break;
        case kDcVoltage:
            dacMode_ = DacMode::DcVoltage;
            dacCode_ = DacCodeFor(static_cast<std::int16_t>(value), false);
            break;
        case kDacRawCurrent:
            dacMode_ = DacMode::RawCurrent;
            dacCode_ = value;
            break;
        default:
            dacMode_ = DacMode::DcCurrent;
            dacCode_ = DacCodeFor(value, true);
            break;
    }
    // The DAC has one output: a DC setting ends the waveform.
    regs_[kGenRunFlag] = 0;
}

void Instrument::UpdateTvcc(std::uint16_t reg) {
    if (reg == kTvccRaw) {
        tvccSetting_ = regs_[kTvccRaw];
        return;
    }
    const std::uint16_t millivolts = regs_[kTvccVoltage];
    if (millivolts == 0) {
        tvccSetting_ = -1;
        return;
    }
    const double setting = MapInverse(calib_.TvccSet(), millivolts / 1000.0);
    tvccSetting_ = std::isfinite(setting) ? static_cast<int>(std::lround(std::clamp(
                                                setting, 0.0, double{Frontend::kTvccMaxSetting})))
                                          : 0;
}

void Instrument::CalibCommand(std::uint16_t value) {
    if (value == kCalibReset) {
        calib_ = CalibTable::Defaults();
        std::copy(calib_.words.begin(), calib_.words.end(), regs_.begin() + kCalibTable);
        StoreCalibration();
    } else {
        calibMode_ = value == kCalibOn;
    }
    // Reads back as the mode, not as the last command.
    regs_[kCalibCommand] = calibMode_ ? kCalibOn : kCalibOff;
}

void Instrument::StoreCalibration() {
    if (!config_.statePath.isEmpty() && !calib_.Save(config_.statePath) && hooks_.console) {
        hooks_.console(QStringLiteral("state file %1 not written").arg(config_.statePath));
    }
}

void Instrument::FirmwareInfo() {
    // The application hands over to the boot loader when the file
    // information arrives, so a freshly plugged unit can be upgraded at once.
    imageSize_ = (std::uint32_t{regs_[kFirmwareInfo + 3]} << 16) | regs_[kFirmwareInfo + 4];
    imageAnnounced_ = true;
    imageFinished_ = false;
    imageReceived_ = 0;
    erasedSectors_ = 0;
    std::fill(recordSeen_.begin(), recordSeen_.end(), 0);
    std::fill(image_.begin(), image_.begin() + imageSize_, 0xFF);
    bootLoader_ = true;
    upgradeSession_ = true;
}

void Instrument::FinishUpgrade(std::uint8_t& exception) {
    if (!imageAnnounced_) {
        exception = kDeviceFailure;
        return;
    }
    if (imageFinished_) {
        return;  // a repeated finish whose first answer was lost
    }
    if (imageReceived_ != imageSize_) {
        if (hooks_.console) {
            hooks_.console(QStringLiteral("firmware rejected: received %1 of %2 bytes")
                               .arg(imageReceived_)
                               .arg(imageSize_));
        }
        exception = kDeviceFailure;
        return;
    }
    imageFinished_ = true;
    const QByteArray hash =
        QCryptographicHash::hash(QByteArrayView(image_.data(), static_cast<qsizetype>(imageSize_)),
                                 QCryptographicHash::Sha256);
    if (hooks_.console) {
        hooks_.console(QStringLiteral("firmware %1 bytes sha256 %2")
                           .arg(imageSize_)
                           .arg(QString::fromLatin1(hash.toHex())));
    }
}

std::size_t Instrument::FileRecord(const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    if (n < 12) {
        return Exception(kFnWriteFileRecord, kIllegalValue, out);
    }
    if (p[3] != kFileReference || ReadU16BE(p + 4) != kFileNumber) {
        return Exception(kFnWriteFileRecord, kIllegalAddress, out);
    }
    const std::uint16_t record = ReadU16BE(p + 6);
    const std::uint16_t count = ReadU16BE(p + 8);
    if (count > n - 12 || count > kRecordBytes) {
        return Exception(kFnWriteFileRecord, kIllegalValue, out);
    }
    if (!imageAnnounced_) {
        return Exception(kFnWriteFileRecord, kDeviceFailure, out);
    }
    const std::uint32_t offset = std::uint32_t{record} * kRecordBytes;
    if (offset + count > imageSize_) {
        return Exception(kFnWriteFileRecord, kIllegalAddress, out);
    }
    // Flash takes data only where it has been erased.
    if (count > 0) {
        for (std::uint32_t s = offset / kSectorBytes; s <= (offset + count - 1) / kSectorBytes;
             ++s) {
            if ((erasedSectors_ & (1U << s)) == 0) {
                return Exception(kFnWriteFileRecord, kDeviceFailure, out);
            }
        }
    }
    std::memcpy(image_.data() + offset, p + 10, count);
    if (recordSeen_[record] == 0) {
        recordSeen_[record] = 1;
        imageReceived_ += count;
    }
    return Ack(kFnWriteFileRecord, out);
}

std::size_t Instrument::LuaFile(const std::uint8_t* p, std::size_t n, const Peer& from,
                                std::uint8_t* out) {
    if (n < 16) {
        return Exception(kFnLuaFile, kIllegalValue, out);
    }
    const std::uint32_t total = ReadU32BE(p + 2);
    const std::uint32_t offset = ReadU32BE(p + 6);
    const std::uint32_t count = ReadU32BE(p + 10);
    if (count > kLuaMaxTextBytes || n != 16 + count || total > kMaxProgramBytes || offset > total ||
        count > total - offset) {
        return Exception(kFnLuaFile, kIllegalValue, out);
    }
    if (offset == 0) {
        programOpen_ = true;
        programTotal_ = total;
        programNext_ = 0;
    } else if (!programOpen_ || total != programTotal_ || offset > programNext_) {
        // A block of another file, or one after a gap: the file is not whole.
        return Exception(kFnLuaFile, kIllegalValue, out);
    }
    std::memcpy(program_.data() + offset, p + 14, count);
    programNext_ = std::max(programNext_, offset + count);
    if (offset + count == total) {
        programOpen_ = false;
        const QByteArray code(reinterpret_cast<const char*>(program_.data()),
                              static_cast<qsizetype>(total));
        if (hooks_.runProgram && !hooks_.runProgram(code, from)) {
            return Exception(kFnLuaFile, kBusy, out);
        }
    }
    return Ack(kFnLuaFile, out);
}

std::size_t Instrument::LuaCommand(const std::uint8_t* p, std::size_t n, const Peer& from,
                                   std::uint8_t* out) {
    if (n < 7) {
        return Exception(kFnLuaCommand, kIllegalValue, out);
    }
    // Bytes 2-3 carry bits 8..23 of the text length; a zero ends the text.
    const std::size_t text = n - 7;
    if (text > kLuaMaxTextBytes || p[2] != ((text >> 8) & 0xFF) || p[3] != ((text >> 16) & 0xFF) ||
        p[n - 3] != 0) {
        return Exception(kFnLuaCommand, kIllegalValue, out);
    }
    const QByteArray code(reinterpret_cast<const char*>(p + 4), static_cast<qsizetype>(text));
    if (hooks_.runCommand && !hooks_.runCommand(code, from)) {
        return Exception(kFnLuaCommand, kBusy, out);
    }
    return Ack(kFnLuaCommand, out);
}

Wave Instrument::DacOutput() const {
    switch (dacMode_) {
        case DacMode::Off:
            return Wave::Constant(0.0);
        case DacMode::DcVoltage:
        case DacMode::RawVoltage:
            return Wave::Constant(hw_.DacMillivolts(dacCode_) / 1000.0);
        case DacMode::DcCurrent:
        case DacMode::RawCurrent:
            return Wave::Constant(hw_.DacMicroamps(dacCode_) * 1e-6 * kBurdenOhms);
        case DacMode::Generator:
            break;
    }
    const std::uint16_t type = regs_[kGenWaveType];
    if (type == 0) {
        return Wave::Constant(0.0);
    }
    double low =
        hw_.DacMillivolts(DacCodeFor(static_cast<std::int16_t>(regs_[kGenLowLevel]), false)) /
        1000.0;
    double high =
        hw_.DacMillivolts(DacCodeFor(static_cast<std::int16_t>(regs_[kGenHighLevel]), false)) /
        1000.0;
    double duty = regs_[kGenDuty] / 100.0;
    if (low > high) {
        // Swapped levels: the same wave upside down.
        std::swap(low, high);
        duty = 1.0 - duty;
    }
    const Wave::Shape shapes[] = {Wave::Shape::Constant, Wave::Shape::Sine, Wave::Shape::Square,
                                  Wave::Shape::Triangle};
    const double frequency = (std::uint32_t{regs_[kGenFrequency]} << 16) | regs_[kGenFrequency + 1];
    return Wave{shapes[type], low, high, frequency, duty};
}

double Instrument::TvccVolts() const {
    return tvccSetting_ < 0 ? 0.0 : std::max(0.0, hw_.TvccVolts(tvccSetting_));
}

double Instrument::LoadMilliamps() const {
    return TvccVolts() / kLoadKiloohms;
}

void Instrument::PutFloat(std::uint16_t reg, double value) {
    const auto halves = frame::FloatToWords(static_cast<float>(value));
    regs_[reg] = halves[0];
    regs_[reg + 1] = halves[1];
}

void Instrument::Measure() {
    const double t = Seconds();
    const int range1 = regs_[kCh1Range];
    const int range2 = regs_[kCh2Range];
    const int currentRange = regs_[kCurrentRange];
    const double tvcc = TvccVolts();
    const double load = LoadMilliamps();
    const double celsius = 25.0 + 0.4 * std::sin(2.0 * std::numbers::pi * t / 300.0);

    auto noisy = [this](double raw) {
        return std::clamp(raw + kAdcNoise * rng_.Gauss(), 0.0, Frontend::kAdcMax);
    };
    const double raw[9] = {
        noisy(hw_.ChannelRaw(0, range1, DacOutput().Mean())),
        noisy(hw_.ChannelRaw(1, range2, kTestSquare.Mean())),
        noisy(hw_.LoadVoltRaw(tvcc - load * kShuntOhms * 1e-3)),
        noisy(hw_.LoadCurrRaw(currentRange, load)),
        noisy(hw_.TvccVoltRaw(tvcc)),
        noisy(hw_.TvccCurrRaw(tvcc > 0.0 ? load + kPullupMilliamps : 0.0)),
        noisy(hw_.NtcRaw(NtcKiloohms(celsius))),
        noisy(hw_.CpuTempRaw(36.5 + 0.5 * std::sin(t / 60.0))),
        noisy(hw_.UsbVoltRaw(5.02)),
    };
    const std::uint16_t adc[9] = {kAdcCh1,      kAdcCh2, kAdcLoadVolt, kAdcLoadCurr, kAdcTvccVolt,
                                  kAdcTvccCurr, kAdcNtc, kAdcSpare1,   kAdcSpare2};
    for (int i = 0; i < 9; ++i) {
        PutFloat(adc[i], static_cast<float>(raw[i]));
    }
    // The meters are the same raw values through the calibration table (the
    // float the ADC block carries, so both blocks agree to the last bit).
    auto reading = [&](int i) { return static_cast<double>(static_cast<float>(raw[i])); };
    const double half1 = kRangeHalfSpan[range1];
    const double half2 = kRangeHalfSpan[range2];
    const double ntc = MapForward(calib_.Input(CalibInput::NtcRes), reading(6));
    PutFloat(kMeterCh1Volt,
             std::clamp(MapForward(calib_.Channel(0, range1), reading(0)), -half1, half1));
    PutFloat(kMeterCh2Volt,
             std::clamp(MapForward(calib_.Channel(1, range2), reading(1)), -half2, half2));
    PutFloat(kMeterLoadVolt, MapForward(calib_.Input(CalibInput::LoadVolt), reading(2)));
    PutFloat(kMeterLoadCurr,
             MapForward(calib_.Input(currentRange == 0 ? CalibInput::LoadCurr120mA
                                                       : CalibInput::LoadCurr1200mA),
                        reading(3)));
    PutFloat(kMeterTvccVolt, MapForward(calib_.Input(CalibInput::TvccVolt), reading(4)));
    PutFloat(kMeterTvccCurr, MapForward(calib_.Input(CalibInput::TvccCurr), reading(5)));
    PutFloat(kMeterNtcRes, ntc);
    PutFloat(kMeterNtcTemp, NtcCelsius(ntc));
    PutFloat(kMeterSpare1, Frontend::CpuTempFromRaw(reading(7)));
    PutFloat(kMeterSpare2, Frontend::UsbVoltFromRaw(reading(8)));
    measuredAt_ = Now();
    measurementStale_ = false;
}

void Instrument::TakeCapture() {
    if (regs_[kRunFlag] == 0) {
        return;  // a stopped scope keeps its last capture
    }
    CaptureSetup s;
    const bool currentMode = regs_[kMeasureMode] == 1;
    for (int ch = 0; ch < 2; ++ch) {
        ChannelSetup& c = s.channel[ch];
        c.enabled = (regs_[kChannelEnable] & (1U << ch)) != 0;
        if (ch == 0 && currentMode) {
            // High-side current: CH1 shows the load current in mA.
            const int range = regs_[kCurrentRange];
            const PointSet points =
                calib_.Input(range == 0 ? CalibInput::LoadCurr120mA : CalibInput::LoadCurr1200mA);
            const double limit = range == 0 ? 150.0 : 1500.0;
            const double current = LoadMilliamps();
            c.input = Wave::Constant(current);
            c.gain = 0.0;
            c.offset = MapForward(points, hw_.LoadCurrRaw(range, current));
            c.clipLow = -limit;
            c.clipHigh = limit;
            c.noise = 0.002 * limit;
            continue;
        }
        const int range = regs_[ch == 0 ? kCh1Range : kCh2Range];
        const PointSet points = calib_.Channel(ch, range);
        const double half = kRangeHalfSpan[range];
        // Front-end and calibration are both linear: two points define them.
        const double step = 0.5 * NominalFullScale(range);
        const double zero = MapForward(points, hw_.ChannelRaw(ch, range, 0.0));
        c.input = ch == 0 ? DacOutput() : kTestSquare;
        c.offset = zero;
        c.gain = (MapForward(points, hw_.ChannelRaw(ch, range, step)) - zero) / step;
        c.clipLow = -half;
        c.clipHigh = half;
        c.noise = 0.0015 * half;
        c.acCoupled = regs_[ch == 0 ? kCh1Coupling : kCh2Coupling] == 0;
    }
    s.sampleRate = kSampleRates[regs_[kSampleRate]];
    s.depth = kSampleDepths[regs_[kSampleDepth]];
    s.triggerChannel = regs_[kTriggerChannel];
    s.risingEdge = regs_[kTriggerEdge] == 1;
    const ChannelSetup& trig = s.channel[s.triggerChannel];
    s.triggerLevel = trig.clipLow + (trig.clipHigh - trig.clipLow) * regs_[kTriggerLevel] / 65535.0;
    s.triggerPercent = regs_[kTriggerPosition];
    s.mode = static_cast<TriggerMode>(regs_[kTriggerMode]);
    s.now = Seconds();
    if (capture_.Capture(s, rng_) && s.mode == TriggerMode::Single) {
        regs_[kRunFlag] = 0;
    }
}

}  // namespace vantrel::sim
