#include "upgrade/firmware_image.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace vantrel::upgrade {

LoadResult FirmwareFile::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return LoadResult::Unreadable;
    }
    if (file.size() > static_cast<qint64>(kMaxFirmwareSize)) {
        return LoadResult::TooLarge;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
    qint64 total = 0;
    while (total < static_cast<qint64>(bytes.size())) {
        const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + total,
                                   static_cast<qint64>(bytes.size()) - total);
        if (n < 0) {
            return LoadResult::Unreadable;
        }
        if (n == 0) {
            break;
        }
        total += n;
    }
    // A file that grew past the limit after its size was taken is refused
    // too; nothing beyond the limit is read into the image.
    char more = 0;
    if (total == static_cast<qint64>(kMaxFirmwareSize) && file.getChar(&more)) {
        return LoadResult::TooLarge;
    }
    bytes.resize(static_cast<std::size_t>(total));
    image_ = std::make_shared<const FirmwareImage>(
        FirmwareImage{std::move(bytes), QFileInfo(path).fileName()});
    return LoadResult::Loaded;
}

QString LoadMessage(LoadResult result) {
    return result == LoadResult::TooLarge ? QCoreApplication::translate("Upgrade", "文件过大")
                                          : QString();
}

std::array<std::uint16_t, 5> FileInfoWords(std::size_t size) {
    const auto s = static_cast<std::uint32_t>(size);
    return {0x0000, static_cast<std::uint16_t>(kLoadAddress >> 16),
            static_cast<std::uint16_t>(kLoadAddress & 0xFFFF), static_cast<std::uint16_t>(s >> 16),
            static_cast<std::uint16_t>(s & 0xFFFF)};
}

std::size_t SectorCount(std::size_t size) {
    return (size + kSectorSize - 1) / kSectorSize;
}

std::uint16_t LastRecord(std::size_t size) {
    return static_cast<std::uint16_t>(size / kRecordSize);
}

std::span<const std::uint8_t> RecordData(const FirmwareImage& image, std::uint16_t record) {
    const std::size_t start = std::min(std::size_t{record} * kRecordSize, image.Size());
    const std::size_t count = std::min<std::size_t>(kRecordSize, image.Size() - start);
    return std::span(image.bytes).subspan(start, count);
}

int ProgressPercent(std::uint32_t records, std::size_t size) {
    if (size == 0) {
        return 100;
    }
    const std::uint64_t percent = std::uint64_t{records} * kRecordSize * 100 / size;
    return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

}  // namespace vantrel::upgrade
