// The instrument's register map: every address the program and the virtual
// instrument use, in one table. Registers are 16-bit, big-endian on the wire;
// a float or a 32-bit value occupies two registers, high half at the lower
// address.
#pragma once

#include <cstdint>

namespace vantrel::reg {

inline constexpr std::uint8_t kSlaveAddress = 0x01;

// Live readings.
inline constexpr std::uint16_t kGpioMeterBlock = 0x0008;  // 4 u16 + 10 floats
inline constexpr std::uint16_t kGpioMeterCount = 24;
inline constexpr std::uint16_t kGpioWordX = 0x0008;  // bit n = line Dn
inline constexpr std::uint16_t kGpioWordY = 0x000A;
inline constexpr std::uint16_t kAdcBlock = 0x0040;  // 9 floats: raw ADC values
inline constexpr std::uint16_t kAdcCount = 18;
inline constexpr int kMeterCount = 8;     // calibrated readings shown
inline constexpr int kAdcValueCount = 7;  // raw ADC readings shown
// Floats of the 0x0008 block.
inline constexpr std::uint16_t kMeterCh1Volt = 0x000C;   // V
inline constexpr std::uint16_t kMeterCh2Volt = 0x000E;   // V
inline constexpr std::uint16_t kMeterLoadVolt = 0x0010;  // V
inline constexpr std::uint16_t kMeterLoadCurr = 0x0012;  // mA
inline constexpr std::uint16_t kMeterTvccVolt = 0x0014;  // V
inline constexpr std::uint16_t kMeterTvccCurr = 0x0016;  // mA
inline constexpr std::uint16_t kMeterNtcRes = 0x0018;    // kOhm
inline constexpr std::uint16_t kMeterNtcTemp = 0x001A;   // degrees C
inline constexpr std::uint16_t kMeterSpare1 = 0x001C;    // carried, not shown
inline constexpr std::uint16_t kMeterSpare2 = 0x001E;    // carried, not shown
// Floats of the 0x0040 block, in the order of the meters above; two spares.
inline constexpr std::uint16_t kAdcCh1 = 0x0040;
inline constexpr std::uint16_t kAdcCh2 = 0x0042;
inline constexpr std::uint16_t kAdcLoadVolt = 0x0044;
inline constexpr std::uint16_t kAdcLoadCurr = 0x0046;
inline constexpr std::uint16_t kAdcTvccVolt = 0x0048;
inline constexpr std::uint16_t kAdcTvccCurr = 0x004A;
inline constexpr std::uint16_t kAdcNtc = 0x004C;
inline constexpr std::uint16_t kAdcSpare1 = 0x004E;
inline constexpr std::uint16_t kAdcSpare2 = 0x0050;

// Analog outputs.
inline constexpr std::uint16_t kDacRawVoltage = 0x0080;   // u16 0..4095
inline constexpr std::uint16_t kDcVoltage = 0x0081;       // s16 millivolts
inline constexpr std::uint16_t kDacRawCurrent = 0x0082;   // u16 0..4095
inline constexpr std::uint16_t kDcCurrent = 0x0083;       // u16 microamperes
inline constexpr std::uint16_t kTvccRaw = 0x0084;         // u16 0..127
inline constexpr std::uint16_t kTvccVoltage = 0x0085;     // u16 millivolts
inline constexpr std::uint16_t kGeneratorBlock = 0x0100;  // 10 words
inline constexpr std::uint16_t kGeneratorCount = 10;
// Words of the generator block (0x0100 always holds 1).
inline constexpr std::uint16_t kGenWaveType = 0x0101;   // 0 none, 1 sine, 2 square, 3 triangle
inline constexpr std::uint16_t kGenLowLevel = 0x0102;   // s16 mV
inline constexpr std::uint16_t kGenHighLevel = 0x0103;  // s16 mV
inline constexpr std::uint16_t kGenFrequency = 0x0104;  // 32-bit Hz, high word first
inline constexpr std::uint16_t kGenDuty = 0x0106;       // percent
inline constexpr std::uint16_t kGenCount = 0x0107;      // 32-bit waveform count, high word first
inline constexpr std::uint16_t kGenRunFlag = 0x0109;    // 1 run, 0 stop

// GPIO outputs: check box of line n writes kGpioOutput + n; coils 0..9.
inline constexpr std::uint16_t kGpioOutput = 0x0140;
inline constexpr int kGpioLines = 10;

// Clock: year, month, day, hour, minute, second.
inline constexpr std::uint16_t kClock = 0x0180;
inline constexpr std::uint16_t kClockCount = 6;

// Oscilloscope.
inline constexpr std::uint16_t kCaptureSettingsBlock = 0x01FF;  // 16 words
inline constexpr std::uint16_t kCaptureSettingsCount = 16;
inline constexpr std::uint16_t kMeasureMode = 0x01FF;
inline constexpr std::uint16_t kCh1Coupling = 0x0200;
inline constexpr std::uint16_t kCh2Coupling = 0x0201;
inline constexpr std::uint16_t kCh1Range = 0x0202;
inline constexpr std::uint16_t kCh2Range = 0x0203;
inline constexpr std::uint16_t kSampleRate = 0x0206;
inline constexpr std::uint16_t kSampleDepth = 0x0207;
inline constexpr std::uint16_t kTriggerLevel = 0x0208;
inline constexpr std::uint16_t kTriggerPosition = 0x0209;
inline constexpr std::uint16_t kTriggerMode = 0x020A;
inline constexpr std::uint16_t kTriggerChannel = 0x020B;
inline constexpr std::uint16_t kTriggerEdge = 0x020C;
inline constexpr std::uint16_t kChannelEnable = 0x020D;
inline constexpr std::uint16_t kRunFlag = 0x020E;
inline constexpr std::uint16_t kCurrentRange = 0x0211;
inline constexpr std::uint16_t kCaptureTrigger = 0x021C;  // written with 1 before each fetch

// Wave blocks: the address counts blocks of 256 samples, each read as 512 registers.
inline constexpr std::uint16_t kWaveCh1 = 0x2000;
inline constexpr std::uint16_t kWaveCh2 = 0x4000;
inline constexpr std::uint16_t kWaveBlockLast = 0x01FF;  // highest block number accepted
inline constexpr std::uint16_t kWaveBlockRegisters = 512;
inline constexpr int kWaveBlockSamples = 256;
inline constexpr int kWaveBufferSamples = 262144;

// Calibration.
inline constexpr std::uint16_t kCalibCommand = 0xBFFF;
inline constexpr std::uint16_t kCalibOff = 0;
inline constexpr std::uint16_t kCalibOn = 1;
// Fills the table with computed defaults; agreed with the instrument's firmware.
inline constexpr std::uint16_t kCalibReset = 0x55AA;
inline constexpr std::uint16_t kCalibTable = 0xC000;
inline constexpr std::uint16_t kCalibCount = 232;
inline constexpr std::uint16_t kCalibLast = 0xC0E7;
inline constexpr std::uint16_t kCalibCh1 = 0xC000;  // 8 ranges x 4 floats
inline constexpr std::uint16_t kCalibCh2 = 0xC040;
inline constexpr std::uint16_t kCalibLoadVolt = 0xC080;
inline constexpr std::uint16_t kCalibLoadCurr1 = 0xC088;
inline constexpr std::uint16_t kCalibLoadCurr2 = 0xC098;
inline constexpr std::uint16_t kCalibTvccVolt = 0xC0A8;
inline constexpr std::uint16_t kCalibTvccCurr = 0xC0B0;
inline constexpr std::uint16_t kCalibTvccSet = 0xC0C0;
inline constexpr std::uint16_t kCalibDac10V = 0xC0C8;   // 8 u16
inline constexpr std::uint16_t kCalibDac20mA = 0xC0D0;  // 8 u16
inline constexpr std::uint16_t kCalibNtcRes = 0xC0D8;
// Acknowledgements of writes in this range are logged in the calibration window.
inline constexpr std::uint16_t kCalibAckFirst = 0xBFFF;
inline constexpr std::uint16_t kCalibAckLast = 0xC0DF;

// Device record (broadcast read) and network parameters (broadcast write).
inline constexpr std::uint16_t kDeviceRecord = 0xFF00;
inline constexpr std::uint16_t kDeviceRecordCount = 21;
inline constexpr std::uint16_t kNetworkParams = 0xFF0B;
inline constexpr std::uint16_t kNetworkParamsCount = 10;
// Fields of the device record; byte strings two bytes a register.
inline constexpr std::uint16_t kDeviceCpuId = 0xFF00;  // 12 bytes
inline constexpr std::uint16_t kDeviceHardVer = 0xFF06;
inline constexpr std::uint16_t kDeviceSoftVer = 0xFF07;
inline constexpr std::uint16_t kDeviceMac = 0xFF08;  // 6 bytes
inline constexpr std::uint16_t kDeviceIp = 0xFF0B;   // a.b.c.d
inline constexpr std::uint16_t kDeviceMask = 0xFF0D;
inline constexpr std::uint16_t kDeviceGateway = 0xFF0F;
inline constexpr std::uint16_t kDevicePort = 0xFF11;
inline constexpr std::uint16_t kDeviceSysIp = 0xFF12;
inline constexpr std::uint16_t kDeviceSysPort = 0xFF14;

// Boot loader and firmware upgrade.
inline constexpr std::uint16_t kCpuControl = 0xFF7F;
inline constexpr std::uint16_t kCpuReset = 1;
inline constexpr std::uint16_t kCpuEnterBoot = 2;
inline constexpr std::uint16_t kPresenceProbe = 0xFF86;
inline constexpr std::uint16_t kFirmwareInfo = 0xFF88;
inline constexpr std::uint16_t kFirmwareInfoCount = 5;
inline constexpr std::uint16_t kEraseSector = 0xFF8D;
inline constexpr std::uint16_t kProgramEnd = 0xFF8E;

// Function codes.
inline constexpr std::uint8_t kFnReadCoils = 0x01;
inline constexpr std::uint8_t kFnReadDiscrete = 0x02;
inline constexpr std::uint8_t kFnReadHolding = 0x03;
inline constexpr std::uint8_t kFnReadInput = 0x04;
inline constexpr std::uint8_t kFnWriteCoil = 0x05;
inline constexpr std::uint8_t kFnWriteSingle = 0x06;
inline constexpr std::uint8_t kFnWriteCoils = 0x0F;
inline constexpr std::uint8_t kFnWriteMultiple = 0x10;
inline constexpr std::uint8_t kFnWriteFileRecord = 0x15;
inline constexpr std::uint8_t kFnSampleInfo = 0x60;
inline constexpr std::uint8_t kFnSampleData = 0x61;
inline constexpr std::uint8_t kFnLuaFile = 0x64;
inline constexpr std::uint8_t kFnLuaCommand = 0x65;
// Further codes of the instrument's own: their replies only complete the step.
inline constexpr std::uint8_t kFnInstrument66 = 0x66;
inline constexpr std::uint8_t kFnInstrument67 = 0x67;
// Set in the function byte of an exception reply.
inline constexpr std::uint8_t kFnException = 0x80;
// Exception replies to register reads and writes, logged in the calibration
// window.
inline constexpr std::uint8_t kFnReadHoldingError = kFnException | kFnReadHolding;      // 0x83
inline constexpr std::uint8_t kFnWriteSingleError = kFnException | kFnWriteSingle;      // 0x86
inline constexpr std::uint8_t kFnWriteMultipleError = kFnException | kFnWriteMultiple;  // 0x90

// Lua transfers.
inline constexpr std::uint32_t kLuaBlockBytes = 1024;
inline constexpr std::uint32_t kLuaMaxTextBytes = 2032;
inline constexpr std::uint16_t kLuaOutputPort = 777;

inline constexpr std::uint16_t kDefaultUdpPort = 30010;

}  // namespace vantrel::reg
