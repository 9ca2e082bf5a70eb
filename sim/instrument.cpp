/*
 * Answers Modbus requests for a simulated instrument, from the CRC check to the finished reply.
 * Handle accepts a plain frame or one behind a 6-byte MAC, Dispatch picks a handler by function
 * code, and the handler builds its answer in reply_ or refuses with an exception. Register values
 * live in regs_, which is also handed to the calibration, output, input and boot parts, while
 * access_ holds the rights per address. The GPIO lines are kept apart in gpio_, and wave blocks
 * come from the capture memory. Construction and Replug share PowerOn, which needs a working clock
 * and start time.
 */
#include "instrument.h"

#include <algorithm>
#include <cstring>

#include "registers/register_map.h"

namespace vantrel::sim {
namespace {

using namespace reg;
using frame::ReadU16BE;
using frame::WriteU16BE;

// An int, so that first + count is summed without wrapping: 0xFFFF + 2 gives 0x10001 and is
// refused instead of landing at address 1.
constexpr int kRegisterSpace = 0x10000;
constexpr std::uint16_t kMaxCoils = 2000;
constexpr std::uint16_t kMaxCoilWrite = 0x7B0;

// Packs the six bytes into the low 48 bits, first byte highest, so the address can be mixed into a
// seed.
std::uint64_t MacBits(const frame::Mac& mac) {
    std::uint64_t v = 0;
    for (std::uint8_t b : mac) {
        v = (v << 8) | b;
    }
    return v;
}

// Adds the CRC behind `length` bytes and returns the full frame size, so `out` needs room for two
// bytes more than the body.
std::size_t Finish(std::uint8_t* out, std::size_t length) {
    frame::AppendCrc(out, length);
    return length + 2;
}

}  // namespace

// The initialisers read config_, not the moved-from parameter, so config_ has to be declared ahead
// of the members built from it. access_ starts at zero, which refuses both reading and writing
// until an address is given rights.
Instrument::Instrument(InstrumentConfig config, InstrumentHooks hooks)
    : config_(std::move(config)),
      hw_(Frontend::ForUnit(MixBits(config_.seed, MacBits(config_.mac)))),
      regs_(kRegisterSpace, 0),
      access_(kRegisterSpace, 0),
      calib_(regs_, config_.statePath, hooks.console),
      outputs_(hw_, calib_.Table(), regs_, config_.signal),
      inputs_(hw_, calib_.Table(), outputs_, regs_, MixBits(config_.seed, 0x6E6F697365ULL),
              config_.stampCaptures, config_.signal),
      boot_(regs_, hooks.console),
      lua_(std::move(hooks.runProgram), std::move(hooks.runCommand)) {
    // Must come before the first Now(), which calls the clock without checking that one is set.
    if (!config_.clock) {
        config_.clock = [] { return std::chrono::steady_clock::now(); };
    }
    // Seconds() counts from here, so this is set before PowerOn takes the first capture.
    started_ = Now();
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

// A configured id applies to unit 0 alone. Other units mix their number into the seed, so a
// replugged instrument shows a different id under the same MAC, while repeated calls for one unit
// start from the same seed.
std::array<std::uint8_t, 12> Instrument::CpuId() const {
    if (unit_ == 0 && config_.cpuId) {
        return *config_.cpuId;
    }
    Rng r(MixBits(config_.seed + 0x9E3779B97F4A7C15ULL * unit_, MacBits(config_.mac)));
    std::array<std::uint8_t, 12> id{};
    // Each draw supplies four bytes, lowest first, and its upper half is dropped: low bits
    // 0x11223344 become 44 33 22 11.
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
        // Two bytes share a register, the earlier one in the high half, so the id reads in byte
        // order on the wire: 0x12, 0x34 become 0x1234.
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
    // A loopback instrument gets the 8-bit network mask and is its own gateway; any other gets a
    // 24-bit mask and host 1 of its network as gateway.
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
    outputs_.PowerOn(Now());
    std::fill(regs_.begin() + kGpioOutput, regs_.begin() + kGpioOutput + kGpioLines, 0);
    gpio_.xRow.store(0);
    gpio_.yRow.store(0);
    calib_.PowerOn();
    regs_[kCpuControl] = 0;
    // kProgramEnd is the last register of the area, not one past it, hence the + 1.
    std::fill(regs_.begin() + kFirmwareInfo, regs_.begin() + kProgramEnd + 1, 0);
    boot_.PowerOn();
    lua_.PowerOn();
    // Last: the first capture sees the outputs in their power-on state.
    inputs_.PowerOn(Seconds());
}

// The unit number goes up first because WriteDeviceRecord derives the CPU id from it. started_ is
// left alone, so instrument time runs on across a replug.
void Instrument::Replug() {
    ++unit_;
    unplugged_ = false;
    WriteDeviceRecord();
    PowerOn();
}

// An empty Response means silence, as for an unplugged instrument, a bad CRC or another device's
// address. The returned span points into reply_, so it has to be used before the next call
// overwrites it.
Response Instrument::Handle(const std::uint8_t* request, std::size_t length, const Peer& from) {
    if (unplugged_) {
        return {};
    }
    // Cleared for each request, so that a delay or unplug left from an earlier one does not go out
    // with this reply.
    delayMs_ = 0;
    unplugAfter_ = false;
    std::size_t n = 0;
    // The plain form is tried first and needs at least address, function and CRC. Once its CRC
    // fits, a wrong address ends the matter and the MAC form is not tried.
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
        // The answer is built six bytes in, leaving room for the MAC in front. The CRC therefore
        // covers the Modbus part alone, as in the request.
        n = Dispatch(request + 6, length - 6, from, reply_.data() + 6);
        if (n == 0) {
            return {};
        }
        // The instrument's own MAC goes out even when the request was for all devices, so the
        // sender can tell who answered.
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

// Turns the bare result code of the boot and Lua handlers into a frame: zero is acceptance,
// anything else an exception with that code.
std::size_t Instrument::Status(std::uint8_t function, std::uint8_t code, std::uint8_t* out) const {
    if (code != 0) {
        return Exception(function, code, out);
    }
    out[0] = kSlaveAddress;
    out[1] = function;
    out[2] = 0;  // status: accepted
    return Finish(out, 3);
}

// Expects a frame whose CRC and address Handle has checked; n includes the two CRC bytes.
std::size_t Instrument::Dispatch(const std::uint8_t* p, std::size_t n, const Peer& from,
                                 std::uint8_t* out) {
    const std::uint8_t function = p[1];
    switch (function) {
        case kFnReadCoils:
        case kFnReadDiscrete:
        case kFnReadHolding:
        case kFnWriteCoil:
        case kFnWriteSingle:
            // Address, function, two 16-bit fields and CRC make 8 bytes. The handlers of these
            // functions get no length, so it has to be settled here.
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
        case kFnWriteCoil:
            return WriteCoil(p, out);
        case kFnWriteSingle: {
            const std::uint16_t value = ReadU16BE(p + 4);
            if (const std::uint8_t code = WriteRegisters(ReadU16BE(p + 2), &value, 1)) {
                return Exception(function, code, out);
            }
            // The reply to a single write is the request itself, whose CRC is already valid, so
            // Finish is not needed.
            std::memcpy(out, p, 8);
            return 8;
        }
        case kFnWriteCoils:
            return WriteCoils(p, n, out);
        case kFnWriteMultiple:
            return WriteMultiple(p, n, out);
        case kFnWriteFileRecord:
            return Status(function, boot_.Record(p, n), out);
        case kFnLuaFile:
            return Status(function, lua_.File(p, n, from), out);
        case kFnLuaCommand:
            return Status(function, lua_.Command(p, n, from), out);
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
    // Besides refusing unknown lines, this keeps count at 10 or less, so the mask shift below
    // stays within an unsigned.
    if (first + count > GpioLines::kLines) {
        return Exception(p[1], kIllegalAddress, out);
    }
    const auto bytes = static_cast<std::uint8_t>((count + 7) / 8);
    out[0] = kSlaveAddress;
    out[1] = p[1];
    out[2] = bytes;
    // The first requested line moves to bit 0 and lines past the count are masked off. With bits
    // 0x0305, first 0 and count 10, the data bytes are 05 03.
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
    // A wave address is a block number, not a register, so these ranges are taken out before the
    // count is added to the address or access_ is consulted.
    if (first >= kWaveCh1 && first <= kWaveCh1 + kWaveBlockLast) {
        return ReadWave(0, first - kWaveCh1, count, out);
    }
    if (first >= kWaveCh2 && first <= kWaveCh2 + kWaveBlockLast) {
        return ReadWave(1, first - kWaveCh2, count, out);
    }
    if (first + count > kRegisterSpace) {
        return Exception(kFnReadHolding, kIllegalAddress, out);
    }
    // One unreadable address refuses the whole read; no partial reply is sent.
    for (int a = first; a < first + count; ++a) {
        if ((access_[a] & kRead) == 0) {
            return Exception(kFnReadHolding, kIllegalAddress, out);
        }
    }
    // Placed after the checks, so a refused read does not reach it, and before the copy, so
    // whatever it changes in regs_ is in the reply.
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
    // The samples are stored in wire order, so no byte swap is needed. Block 3 starts at sample
    // 768, which is byte 3072 of the channel.
    std::memcpy(out + 3, inputs_.WaveBytes(channel, block * kWaveBlockSamples), 2U * count);
    return Finish(out, 3U + 2U * count);
}

std::size_t Instrument::WriteCoil(const std::uint8_t* p, std::uint8_t* out) {
    const std::uint16_t coil = ReadU16BE(p + 2);
    const std::uint16_t value = ReadU16BE(p + 4);
    if (coil >= GpioLines::kLines) {
        return Exception(kFnWriteCoil, kIllegalAddress, out);
    }
    // Modbus allows just these two values for a single coil: 0xFF00 for on and 0 for off.
    if (value != 0xFF00 && value != 0x0000) {
        return Exception(kFnWriteCoil, kIllegalValue, out);
    }
    GpioLines::SetBit(gpio_.yRow, coil, value == 0xFF00);
    std::memcpy(out, p, 8);
    return 8;
}

std::size_t Instrument::WriteCoils(const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    // Nine bytes are the frame without data: address, function, first, count, byte count and CRC.
    // Checking this first keeps the field reads below inside the request.
    if (n < 9) {
        return Exception(kFnWriteCoils, kIllegalValue, out);
    }
    const std::uint16_t first = ReadU16BE(p + 2);
    const std::uint16_t count = ReadU16BE(p + 4);
    const std::size_t bytes = (count + 7U) / 8U;
    // Count, byte count and frame length must agree: 10 coils take 2 data bytes, so n is 11.
    if (count == 0 || count > kMaxCoilWrite || n != 9 + bytes ||
        p[6] != static_cast<std::uint8_t>(bytes)) {
        return Exception(kFnWriteCoils, kIllegalValue, out);
    }
    if (first + count > GpioLines::kLines) {
        return Exception(kFnWriteCoils, kIllegalAddress, out);
    }
    // Bit 0 of the first data byte belongs to `first`: data 0x05 with first 3 and count 3 sets D3
    // and D5 and clears D4. Each line changes atomically but the group does not, so a Lua program
    // may see it half written.
    for (int i = 0; i < count; ++i) {
        GpioLines::SetBit(gpio_.yRow, first + i, ((p[7 + i / 8] >> (i % 8)) & 1U) != 0);
    }
    std::memcpy(out, p, 6);
    return Finish(out, 6);
}

std::size_t Instrument::WriteMultiple(const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    if (n < 9) {
        return Exception(kFnWriteMultiple, kIllegalValue, out);
    }
    const std::uint16_t first = ReadU16BE(p + 2);
    const std::uint16_t count = ReadU16BE(p + 4);
    // The limit on count also keeps the loop below inside `words`. Two registers need n = 13 and a
    // byte count of 4.
    if (count == 0 || count > frame::kMaxWriteWords || n != 9 + 2U * count ||
        p[6] != static_cast<std::uint8_t>(2 * count)) {
        return Exception(kFnWriteMultiple, kIllegalValue, out);
    }
    std::array<std::uint16_t, frame::kMaxWriteWords> words{};
    for (int i = 0; i < count; ++i) {
        words[i] = ReadU16BE(p + 7 + 2 * i);
    }
    if (const std::uint8_t code = WriteRegisters(first, words.data(), count)) {
        return Exception(kFnWriteMultiple, code, out);
    }
    std::memcpy(out, p, 6);
    return Finish(out, 6);
}

// Returns 0 or an exception code. Every check comes before the copy, so a write they refuse leaves
// regs_ untouched, and their order decides which code a request with several errors gets.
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
    // Registers configured to fail report a device failure, even for a value that would be refused
    // anyway.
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
    // Values are judged singly first, then as a block, while regs_ still holds the old ones to
    // compare with.
    if (const std::uint8_t code = CheckBlock(first, words, count)) {
        return code;
    }
    std::copy(words, words + count, regs_.begin() + first);
    // Runs on the stored values, so if it returns a code, the master gets an exception although
    // the registers have already changed.
    return AfterWrite(first, count);
}

}  // namespace vantrel::sim
