// Firmware images: loading a file (at most 2 MiB, sent byte for byte) and
// what the upgrade derives from an image: the file-information words, the
// sectors to erase and the 512-byte file records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QString>

namespace vantrel::upgrade {

inline constexpr std::size_t kMaxFirmwareSize = 2097152;
inline constexpr std::size_t kSectorSize = 131072;  // 128 KiB flash sectors
inline constexpr std::uint16_t kRecordSize = 512;
// Length byte and area of every 15H record frame: always 524 bytes on the wire.
inline constexpr std::uint8_t kRecordLengthByte = 0x0C;
inline constexpr std::size_t kRecordFrameLength = kRecordSize + 12;
// The boot loader places the application at this flash address.
inline constexpr std::uint32_t kLoadAddress = 0x08020000;

struct FirmwareImage {
    std::vector<std::uint8_t> bytes;  // never more than kMaxFirmwareSize
    QString fileName;                 // without its folder

    std::size_t Size() const { return bytes.size(); }
    bool Empty() const { return bytes.empty(); }
};

// An image handed from the window to the link, which sends it while the
// window may open another file: never changed once shared, so handing it over
// copies no bytes.
using SharedImage = std::shared_ptr<const FirmwareImage>;

enum class LoadResult { Loaded, TooLarge, Unreadable };

// The file opened with "1.打开文件". A refused file leaves the image loaded
// before it, or none, untouched.
class FirmwareFile {
  public:
    LoadResult Load(const QString& path);
    const FirmwareImage& Image() const { return *image_; }
    const SharedImage& Shared() const { return image_; }

  private:
    SharedImage image_ = std::make_shared<const FirmwareImage>();
};

// The message box text for a refused file; empty where the refusal is silent
// (a file that cannot be opened).
QString LoadMessage(LoadResult result);

// Words written from 0xFF88: a reserved zero, the load address and the size,
// each 32-bit value high word first.
std::array<std::uint16_t, 5> FileInfoWords(std::size_t size);
// Sectors the image covers, erased from sector 0 on.
std::size_t SectorCount(std::size_t size);
// Records 0 .. size / 512; the last one holds size mod 512 bytes, none when
// the size is a multiple of 512 (it is still sent).
std::uint16_t LastRecord(std::size_t size);
std::span<const std::uint8_t> RecordData(const FirmwareImage& image, std::uint16_t record);
// Percentage of the image's bytes acknowledged after `records` records, at most 100.
int ProgressPercent(std::uint32_t records, std::size_t size);

}  // namespace vantrel::upgrade
