// libFuzzer target for the firmware image loader and what the upgrade
// derives from an image. Any file content is loaded byte for byte; its
// records cover it exactly once, in order; its sectors cover it; progress
// never falls and ends at 100 %. A file that cannot be read then leaves the
// loaded image as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "upgrade/firmware_image.h"

namespace {

using namespace vantrel::upgrade;

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder for the whole run; the file in it is written anew each
    // time. In memory where the machine has it: a disk file truncated and
    // rewritten is flushed at every close, a hundred times slower.
    static const auto* dir =
        new QTemporaryDir(QDir(QStringLiteral("/dev/shm")).exists()
                              ? QStringLiteral("/dev/shm/vantrel-fuzz-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/vantrel-fuzz-XXXXXX"));
    static const QString path = QDir(dir->path()).filePath(QStringLiteral("image.bin"));
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
              static_cast<qint64>(size));
    }

    FirmwareFile loaded;
    Check(loaded.Load(path) == LoadResult::Loaded);
    const FirmwareImage& image = loaded.Image();
    Check(image.fileName == QStringLiteral("image.bin"));
    Check(image.Size() == size && std::equal(image.bytes.begin(), image.bytes.end(), data));

    std::vector<std::uint8_t> sent;
    int progress = 0;
    for (std::uint32_t record = 0; record <= LastRecord(size); ++record) {
        const auto part = RecordData(image, static_cast<std::uint16_t>(record));
        Check(part.size() <= kRecordSize);
        sent.insert(sent.end(), part.begin(), part.end());
        const int now = ProgressPercent(record + 1, size);
        Check(now >= progress && now <= 100);
        progress = now;
    }
    Check(sent == image.bytes && progress == 100);
    Check(SectorCount(size) * kSectorSize >= size &&
          (size == 0 || (SectorCount(size) - 1) * kSectorSize < size));
    const auto words = FileInfoWords(size);
    Check((std::size_t{words[3]} << 16 | words[4]) == size);

    Check(loaded.Load(path + QStringLiteral(".missing")) == LoadResult::Unreadable);
    Check(loaded.Image().Size() == size &&
          std::equal(image.bytes.begin(), image.bytes.end(), data));
    return 0;
}
