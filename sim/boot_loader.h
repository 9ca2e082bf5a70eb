// The boot loader: file information at 0xFF88, sector erases at 0xFF8D,
// firmware records (function 0x15) and the end of programming at 0xFF8E.
// The received image is checked against the announced size and reported
// with its SHA-256 on the console.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "slave.h"

namespace vantrel::sim {

class BootLoader {
  public:
    using Console = std::function<void(const QString& line)>;

    static constexpr std::uint32_t kMaxFirmwareBytes = 2U << 20;
    static constexpr std::uint32_t kSectorBytes = 128U * 1024U;
    static constexpr std::uint32_t kRecordBytes = 512;

    BootLoader(const RegisterFile& regs, Console console);

    // Back to the application, nothing announced.
    void PowerOn();
    bool Running() const { return running_; }
    void Enter() { running_ = true; }
    // The unit has seen file information since it was plugged in.
    bool UpgradeSession() const { return upgradeSession_; }

    // Checks before a write is stored: 0 or an exception code.
    std::uint8_t CheckErase(std::uint16_t sector) const;
    std::uint8_t CheckSize(std::uint32_t size) const;

    // The application hands over to the boot loader when the file
    // information arrives, so a freshly plugged unit can be upgraded at once.
    void Announce();
    void Erase(std::uint16_t sector);
    // 0 when the image is whole (or was already), else an exception code.
    std::uint8_t Finish();
    // One function 0x15 request; 0 or an exception code.
    std::uint8_t Record(const std::uint8_t* p, std::size_t n);

  private:
    const RegisterFile& regs_;
    Console console_;
    std::vector<std::uint8_t> image_;
    std::vector<std::uint8_t> recordSeen_;
    std::uint32_t imageSize_ = 0;
    std::uint32_t imageReceived_ = 0;
    std::uint16_t erasedSectors_ = 0;  // bit n: sector n erased
    bool running_ = false;
    bool imageAnnounced_ = false;
    bool imageFinished_ = false;
    bool upgradeSession_ = false;
};

}  // namespace vantrel::sim
