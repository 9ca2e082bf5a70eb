/*
 * Takes in a firmware image piece by piece and reports its hash once it is whole. Announce starts
 * an image with the size held in the registers, Erase marks sectors as writable, Record stores
 * data in marked sectors, and Finish compares the bytes counted with the size announced. CheckSize
 * and CheckErase must pass before the matching Announce or Erase, which do not test their input
 * again.
 */
#include "boot_loader.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <algorithm>
#include <cstring>

#include "frame/modbus_frame.h"
#include "registers/register_map.h"

namespace vantrel::sim {
namespace {

using namespace reg;
using frame::ReadU16BE;

constexpr std::uint8_t kFileReference = 6;
constexpr std::uint16_t kFileNumber = 1;
// One bit per flash sector in the erase record.
static_assert(BootLoader::kMaxFirmwareBytes / BootLoader::kSectorBytes <= 16);

}  // namespace

// The extra slot in recordSeen_ serves an empty record right at the end of a full-size image:
// record 4096 passes the address check and is looked up like the others.
BootLoader::BootLoader(const RegisterFile& regs, Console console)
    : regs_(regs),
      console_(std::move(console)),
      image_(kMaxFirmwareBytes),
      recordSeen_(kMaxFirmwareBytes / kRecordBytes + 1) {}

void BootLoader::PowerOn() {
    running_ = false;
    imageAnnounced_ = false;
    imageFinished_ = false;
    upgradeSession_ = false;
    imageSize_ = 0;
    imageReceived_ = 0;
    erasedSectors_ = 0;
}

std::uint8_t BootLoader::CheckErase(std::uint16_t sector) const {
    if (!imageAnnounced_) {
        return kDeviceFailure;
    }
    // Rounds up so a partly filled last sector counts: 300000 bytes need 3 sectors, so 0 to 2 are
    // accepted.
    const auto sectors = (imageSize_ + kSectorBytes - 1) / kSectorBytes;
    return sector < sectors ? std::uint8_t{0} : kIllegalValue;
}

std::uint8_t BootLoader::CheckSize(std::uint32_t size) const {
    return size > kMaxFirmwareBytes ? kIllegalValue : std::uint8_t{0};
}

void BootLoader::Announce() {
    // The high word comes first: 0x0001 and 0x86A0 make 100000 bytes. The registers must already
    // hold the new size, and that size must fit image_, or the fill below would run past its end.
    imageSize_ = (std::uint32_t{regs_[kFirmwareInfo + 3]} << 16) | regs_[kFirmwareInfo + 4];
    imageAnnounced_ = true;
    imageFinished_ = false;
    imageReceived_ = 0;
    erasedSectors_ = 0;
    std::fill(recordSeen_.begin(), recordSeen_.end(), 0);
    std::fill(image_.begin(), image_.begin() + imageSize_, 0xFF);
    running_ = true;
    upgradeSession_ = true;
}

void BootLoader::Erase(std::uint16_t sector) {
    erasedSectors_ = static_cast<std::uint16_t>(erasedSectors_ | (1U << sector));
}

std::uint8_t BootLoader::Finish() {
    if (!imageAnnounced_) {
        return kDeviceFailure;
    }
    if (imageFinished_) {
        return 0;  // a repeated finish whose first answer was lost
    }
    if (imageReceived_ != imageSize_) {
        if (console_) {
            console_(QStringLiteral("firmware rejected: received %1 of %2 bytes")
                         .arg(imageReceived_)
                         .arg(imageSize_));
        }
        return kDeviceFailure;
    }
    imageFinished_ = true;
    const QByteArray hash =
        QCryptographicHash::hash(QByteArrayView(image_.data(), static_cast<qsizetype>(imageSize_)),
                                 QCryptographicHash::Sha256);
    if (console_) {
        console_(QStringLiteral("firmware %1 bytes sha256 %2")
                     .arg(imageSize_)
                     .arg(QString::fromLatin1(hash.toHex())));
    }
    return 0;
}

std::uint8_t BootLoader::Record(const std::uint8_t* p, std::size_t n) {
    // Ten bytes precede the data and two follow it. This test has to come first, since n - 12
    // below is unsigned and would wrap for a shorter request.
    if (n < 12) {
        return kIllegalValue;
    }
    if (p[3] != kFileReference || ReadU16BE(p + 4) != kFileNumber) {
        return kIllegalAddress;
    }
    const std::uint16_t record = ReadU16BE(p + 6);
    const std::uint16_t count = ReadU16BE(p + 8);
    if (count > n - 12 || count > kRecordBytes) {
        return kIllegalValue;
    }
    if (!imageAnnounced_) {
        return kDeviceFailure;
    }
    const std::uint32_t offset = std::uint32_t{record} * kRecordBytes;
    if (offset + count > imageSize_) {
        return kIllegalAddress;
    }
    // Flash takes data only where it has been erased.
    if (count > 0) {
        for (std::uint32_t s = offset / kSectorBytes; s <= (offset + count - 1) / kSectorBytes;
             ++s) {
            if ((erasedSectors_ & (1U << s)) == 0) {
                return kDeviceFailure;
            }
        }
    }
    std::memcpy(image_.data() + offset, p + 10, count);
    // A record sent again is stored again but counted once, so repeats cannot make up for missing
    // records in Finish.
    if (recordSeen_[record] == 0) {
        recordSeen_[record] = 1;
        imageReceived_ += count;
    }
    return 0;
}

}  // namespace vantrel::sim
