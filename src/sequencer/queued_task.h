// A task the program queues for the sequencer (see LinkInbox for the queue),
// and the task codes that are also the step each task starts at.
#pragma once

#include <array>
#include <cstdint>

namespace vantrel {

inline constexpr std::size_t kWordSlots = 1024;
inline constexpr std::size_t kLuaFileCapacity = 1 << 20;

// Task codes: also the sequencer step at which each task starts.
inline constexpr std::int32_t kTaskRead = 1000;
inline constexpr std::int32_t kTaskWriteSingle = 1100;
inline constexpr std::int32_t kTaskWriteMultiple = 1200;
inline constexpr std::int32_t kTaskWriteCoils = 1300;
inline constexpr std::int32_t kTaskLuaDownload = 300;
inline constexpr std::int32_t kTaskScan = 4000;

struct QueuedTask {
    std::int32_t QueuedTaskCode = 0;
    std::uint16_t QueuedRegister = 0;
    std::uint16_t QueuedValue = 0;
    std::uint16_t QueuedCount = 0;
    std::array<std::uint16_t, kWordSlots> QueuedWords{};
    // Report this write-multiple task's acknowledgement ("写寄存器成功").
    // It belongs to the task, so a write that is refused or never answered
    // leaves nothing behind for the next write of another feature.
    bool ReportWriteOk = false;
};

}  // namespace vantrel
