// What each register does beyond being stored: which registers exist and
// who may read or write them, the values a write may carry, and the parts a
// stored write or a read sets going. The frames themselves are handled in
// instrument.cpp.
#include "instrument.h"

#include "registers/register_map.h"

namespace vantrel::sim {
namespace {

using namespace reg;

// The two answers PrepareRead puts in the probe register: 1 while the boot loader is not running,
// 2 while it is.
constexpr std::uint16_t kPresenceRunning = 1;
constexpr std::uint16_t kPresenceBootLoader = 2;

}  // namespace

// Builds the access table. Flags are OR-ed in, so ranges that overlap add up their rights instead
// of the later one replacing the earlier. `access_` is indexed without a check and must already
// cover every register named here.
void Instrument::DefineRegisters() {
    auto define = [this](std::uint16_t first, int count, std::uint8_t access) {
        for (int i = 0; i < count; ++i) {
            access_[first + i] |= access;
        }
    };
    const std::uint8_t rw = kRead | kWrite;
    define(kGpioMeterBlock, kGpioMeterCount, kRead);
    define(kAdcBlock, kAdcCount, kRead);
    // Both ends belong to the range, hence the + 1.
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
    // Has no kRead, unlike every other block here.
    define(kNetworkParams, kNetworkParamsCount, kWrite);
    define(kCpuControl, 1, rw);
    define(kPresenceProbe, 1, kRead);
    define(kFirmwareInfo, kFirmwareInfoCount, rw);
    define(kEraseSector, 1, rw);
    define(kProgramEnd, 1, rw);
}

// Judges one value by itself and changes nothing: 0 accepts it, anything else is the exception
// code. A register without a case takes any value; rules that span several registers are in
// CheckBlock.
std::uint8_t Instrument::CheckValue(std::uint16_t reg, std::uint16_t value) const {
    auto atMost = [value](std::size_t max) -> std::uint8_t {
        return value <= max ? 0 : kIllegalValue;
    };
    // Tested ahead of the switch because this is a range of registers, one per line, each holding
    // 0 or 1.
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
            // The value is an index into the table, so the last valid one is its size less one.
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
        case kEraseSector:
            return boot_.CheckErase(value);
        case kProgramEnd:
            return value == 1 ? std::uint8_t{0} : kIllegalValue;
        default:
            return 0;
    }
}

// `words[0]` is meant for register `first`. Returns 0 or an exception code and stores nothing, so
// a refused block leaves the registers as they were.
std::uint8_t Instrument::CheckBlock(std::uint16_t first, const std::uint16_t* words,
                                    int count) const {
    // Values that only make sense together: look at the registers as they
    // will be after the write.
    auto after = [&](std::uint16_t reg) {
        // A write of kFirmwareInfo + 4 alone takes the low half from `words[0]` and the high half
        // from the stored register.
        return Touches(first, count, reg) ? words[reg - first] : regs_[reg];
    };
    if (Touches(first, count, kClock, kClockCount) &&
        !outputs_.ClockAfter(first, count, words, Now())) {
        return kIllegalValue;
    }
    if (Touches(first, count, kFirmwareInfo, kFirmwareInfoCount)) {
        // High word first: 0x0001 and 0x2000 make 0x00012000, or 73728. Widening before the shift
        // keeps a high word of 0x8000 or more out of the sign bit.
        return boot_.CheckSize((std::uint32_t{after(kFirmwareInfo + 3)} << 16) |
                               after(kFirmwareInfo + 4));
    }
    return 0;
}

// Works from the registers, so the block must be stored before the call. One write can touch
// several parts, and each gets its turn in the order below.
std::uint8_t Instrument::AfterWrite(std::uint16_t first, int count) {
    inputs_.MarkStale();
    // `a` is an int because the end can be 65536, which a 16-bit counter would never reach.
    for (int a = first; a < first + count; ++a) {
        if (a >= kDacRawVoltage && a <= kTvccVoltage) {
            outputs_.DacOrTvccWritten(static_cast<std::uint16_t>(a));
        }
    }
    if (Touches(first, count, kGeneratorBlock, kGeneratorCount)) {
        outputs_.GeneratorWritten(Seconds());
    }
    if (Touches(first, count, kGpioOutput, kGpioLines)) {
        std::uint16_t x = 0;
        for (int n = 0; n < kGpioLines; ++n) {
            x = static_cast<std::uint16_t>(x | ((regs_[kGpioOutput + n] & 1U) << n));
        }
        gpio_.xRow.store(x);
    }
    if (Touches(first, count, kClock, kClockCount)) {
        const auto now = Now();
        // The same calculation CheckBlock made, now on the stored words. One `now` serves both
        // calls, so the time is set against the moment it was worked out for.
        if (const auto time = outputs_.ClockAfter(first, count, &regs_[first], now)) {
            outputs_.SetClock(*time, now);
        }
    }
    // Writing 0 is stored and does nothing more; each write of 1 takes a new capture, even if the
    // register already held 1.
    if (Touches(first, count, kCaptureTrigger) && regs_[kCaptureTrigger] == 1) {
        inputs_.TakeCapture(Seconds());
    }
    if (Touches(first, count, kCalibCommand)) {
        calib_.Command(regs_[kCalibCommand]);
    }
    if (Touches(first, count, kCalibTable, kCalibCount)) {
        calib_.TableWritten();
    }
    if (Touches(first, count, kFirmwareInfo, kFirmwareInfoCount)) {
        boot_.Announce();
    }
    if (Touches(first, count, kEraseSector)) {
        boot_.Erase(regs_[kEraseSector]);
        // The erase itself is done at once; only the time it takes is noted here.
        delayMs_ = config_.eraseMs;
    }
    std::uint8_t code = 0;
    if (Touches(first, count, kProgramEnd)) {
        code = boot_.Finish();
        // A failed finish leaves the reported version alone and its code becomes the result.
        if (code == 0 && config_.flashedVersion) {
            regs_[kDeviceSoftVer] = *config_.flashedVersion;
        }
    }
    // Last, so that a restart follows every other effect of the same write.
    if (Touches(first, count, kCpuControl)) {
        CpuControl();
    }
    return code;
}

// Any value but kCpuEnterBoot counts as a reset, which relies on CheckValue letting only the two
// commands through.
void Instrument::CpuControl() {
    if (regs_[kCpuControl] == kCpuEnterBoot) {
        boot_.Enter();
    } else if (config_.replug && boot_.UpgradeSession()) {
        // The new firmware starts and the USB device re-enumerates; for a
        // batch this is where the next unit gets plugged in.
        unplugAfter_ = true;
    } else {
        PowerOn();
    }
}

// Refreshes registers whose content is worked out on demand, so it has to run before they are
// copied into a reply. Other registers are read as last stored.
void Instrument::PrepareRead(std::uint16_t first, int count) {
    if (Touches(first, count, kGpioMeterBlock, kGpioMeterCount) ||
        Touches(first, count, kAdcBlock, kAdcCount)) {
        inputs_.MeasureIfDue(Now(), Seconds());
        // Loaded at each read, so changes made to the shared lines from outside the register
        // writes show up too.
        regs_[kGpioWordX] = gpio_.xRow.load();
        regs_[kGpioWordY] = gpio_.yRow.load();
    }
    if (Touches(first, count, kClock, kClockCount)) {
        outputs_.ReadClock(Now());
    }
    if (Touches(first, count, kPresenceProbe)) {
        regs_[kPresenceProbe] = boot_.Running() ? kPresenceBootLoader : kPresenceRunning;
        // The upgrade program probes for the unit after a batch transfer and
        // waits for it to go away: that is when the operator pulls the cable.
        if (config_.replug && boot_.UpgradeSession()) {
            // Only a flag, so the answer to this probe can still go out before the unit leaves.
            unplugAfter_ = true;
        }
    }
}

}  // namespace vantrel::sim
