// Firmware images: the loader's size limit, and what an upgrade derives
// from an image's size.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "upgrade/firmware_image.h"

namespace vantrel::upgrade {
namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The file is closed
// when `f` goes out of scope, so its bytes are written out before the caller loads the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, std::size_t size,
                  std::uint8_t fill) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray bytes(static_cast<qsizetype>(size), static_cast<char>(fill));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

TEST(FirmwareFile, TooLargeOrUnreadableFileKeepsThePreviousImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FirmwareFile file;

    // Nothing loaded yet: a refused file leaves no image.
    const QString big = WriteFile(dir, "big.bin", kMaxFirmwareSize + 1, 0xEE);
    EXPECT_EQ(file.Load(big), LoadResult::TooLarge);
    EXPECT_EQ(LoadMessage(LoadResult::TooLarge).toStdString(), "文件过大");
    EXPECT_TRUE(file.Image().Empty());

    // The load has to succeed here, since the two refusals that follow are judged by whether this
    // image of 1000 bytes survives them.
    ASSERT_EQ(file.Load(WriteFile(dir, "fw.bin", 1000, 0x5A)), LoadResult::Loaded);
    EXPECT_EQ(file.Load(big), LoadResult::TooLarge);
    EXPECT_EQ(file.Load(dir.filePath("missing.bin")), LoadResult::Unreadable);
    EXPECT_TRUE(LoadMessage(LoadResult::Unreadable).isEmpty());  // refused silently
    EXPECT_EQ(file.Image().bytes, std::vector<std::uint8_t>(1000, 0x5A));
    EXPECT_EQ(file.Image().fileName.toStdString(), "fw.bin");

    // Exactly 2 MiB is the largest image taken. The image handed to an
    // upgrade before stays as it was.
    const SharedImage handed = file.Shared();
    ASSERT_EQ(file.Load(WriteFile(dir, "max.bin", kMaxFirmwareSize, 0x11)), LoadResult::Loaded);
    EXPECT_EQ(file.Image().Size(), kMaxFirmwareSize);
    EXPECT_EQ(file.Image().fileName.toStdString(), "max.bin");
    // The loader now holds the larger image, but the earlier handle still sees the old bytes and
    // name, so a load must replace the shared image rather than alter it in place.
    EXPECT_EQ(handed->bytes, std::vector<std::uint8_t>(1000, 0x5A));
    EXPECT_EQ(handed->fileName.toStdString(), "fw.bin");
}

TEST(FirmwareLayout, SectorsRecordsAndFileInformationBySize) {
    struct Case {
        // Records count from 0. When the size is a multiple of the record size, the last record is
        // an empty one after the data: 1024 bytes fill records 0 and 1, and record 2 holds 0
        // bytes.
        std::size_t size;
        std::size_t sectors;
        std::uint16_t lastRecord;
        std::size_t lastRecordBytes;
        std::uint16_t sizeHigh;
        std::uint16_t sizeLow;
    };
    // For 300000 bytes, 585 records of 512 bytes cover 299520 and leave 480 for record 585.
    // Sectors of 131072 bytes round up to 3, and the size splits into 0x0004 and 0x93E0.
    const Case cases[] = {
        {300000, 3, 585, 480, 0x0004, 0x93E0}, {1024, 1, 2, 0, 0x0000, 0x0400},
        {1, 1, 0, 1, 0x0000, 0x0001},          {131072, 1, 256, 0, 0x0002, 0x0000},
        {131073, 2, 256, 1, 0x0002, 0x0001},   {kMaxFirmwareSize, 16, 4096, 0, 0x0020, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FirmwareImage image;
        image.bytes.resize(c.size);
        EXPECT_EQ(SectorCount(c.size), c.sectors);
        EXPECT_EQ(LastRecord(c.size), c.lastRecord);
        EXPECT_EQ(RecordData(image, c.lastRecord).size(), c.lastRecordBytes);
        // An image of 1 byte has only record 0, so there is no earlier record to look at.
        if (c.lastRecord > 0) {
            EXPECT_EQ(RecordData(image, c.lastRecord - 1).size(), kRecordSize);
        }
        const std::array<std::uint16_t, 5> info{0x0000, 0x0802, 0x0000, c.sizeHigh, c.sizeLow};
        EXPECT_EQ(FileInfoWords(c.size), info);
    }
}

// 1300 bytes make records of 512, 512 and 276 bytes; joined again they must give the image with no
// gap or overlap.
TEST(FirmwareLayout, RecordsCoverTheImageInOrder) {
    FirmwareImage image;
    for (std::size_t i = 0; i < 1300; ++i) {
        image.bytes.push_back(static_cast<std::uint8_t>(i * 7));
    }
    std::vector<std::uint8_t> joined;
    for (std::uint16_t k = 0; k <= LastRecord(image.Size()); ++k) {
        const auto data = RecordData(image, k);
        joined.insert(joined.end(), data.begin(), data.end());
    }
    EXPECT_EQ(joined, image.bytes);
}

TEST(FirmwareLayout, ProgressIsThePercentOfBytesAcknowledged) {
    EXPECT_EQ(ProgressPercent(1, 1024), 50);
    EXPECT_EQ(ProgressPercent(2, 1024), 100);
    EXPECT_EQ(ProgressPercent(3, 1024), 100);  // the empty last record
    EXPECT_EQ(ProgressPercent(585, 300000), 99);
    EXPECT_EQ(ProgressPercent(586, 300000), 100);
    EXPECT_EQ(ProgressPercent(4097, kMaxFirmwareSize), 100);
}

}  // namespace
}  // namespace vantrel::upgrade
