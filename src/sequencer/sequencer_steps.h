// The sequencer's steps. The numbers are the instrument program's own step
// numbers (they show in logs and traces), so they never change; a task's
// code is the step it starts at.
#pragma once

#include <cstdint>

#include "sequencer/queued_task.h"

namespace vantrel {

// One row of a step table: whether the step waits for a reply (the loop then
// waits for input and sends nothing at once), and whether a frame sent at
// once may go out there.
struct StepRow {
    std::int32_t step = 0;
    bool waitsForReply = false;
    bool quietPoint = false;
};

namespace step {

inline constexpr std::int32_t kIdle = 0;

// Waveform cycle: trigger, CH1 blocks, CH2 blocks, hand the capture over.
inline constexpr std::int32_t kWaveStart = 100;  // waits until the last capture is shown
inline constexpr std::int32_t kWaveTrigger = 101;
inline constexpr std::int32_t kWaveTriggerWait = 102;
inline constexpr std::int32_t kCh1Block = 103;
inline constexpr std::int32_t kCh1BlockWait = 104;
inline constexpr std::int32_t kCh2Start = 105;
inline constexpr std::int32_t kCh2Block = 106;
inline constexpr std::int32_t kCh2BlockWait = 107;
inline constexpr std::int32_t kWavePublish = 108;

// Live readings, at the end of each waveform cycle.
inline constexpr std::int32_t kGpioMeterRead = 400;
inline constexpr std::int32_t kGpioMeterWait = 401;
inline constexpr std::int32_t kAdcRead = 500;
inline constexpr std::int32_t kAdcWait = 501;

// Lua file download, block by block.
inline constexpr std::int32_t kLuaStart = kTaskLuaDownload;
inline constexpr std::int32_t kLuaBlock = 301;
inline constexpr std::int32_t kLuaBlockWait = 302;
inline constexpr std::int32_t kLuaDone = 303;

// Generic tasks: each sends its request, then waits one step later.
inline constexpr std::int32_t kRead = kTaskRead;
inline constexpr std::int32_t kReadWait = 1001;
inline constexpr std::int32_t kWriteSingle = kTaskWriteSingle;
inline constexpr std::int32_t kWriteSingleWait = 1101;
inline constexpr std::int32_t kWriteMultiple = kTaskWriteMultiple;
inline constexpr std::int32_t kWriteMultipleWait = 1201;
inline constexpr std::int32_t kWriteCoils = kTaskWriteCoils;
inline constexpr std::int32_t kWriteCoilsWait = 1301;

// Steps 2000 to 2099 belong to the firmware upgrade: an extension's rows
// (SequencerExtension).

// Device scan: one broadcast, then answers are collected for a while.
inline constexpr std::int32_t kScan = kTaskScan;
inline constexpr std::int32_t kScanCollect = 4001;

}  // namespace step
}  // namespace vantrel
