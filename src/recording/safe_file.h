// Files that a crash or a pulled plug never leaves damaged. A whole file is
// written under its name with ".part" appended and renamed only once its
// bytes are on the disk; an appended row is one write, and a row the disk
// could take only part of is cut off again.
#pragma once

#include <QByteArray>
#include <QString>

namespace vantrel::recording {

// How a write went. A full disk (or quota) is told apart from other
// failures: it ends a recording quietly, with its own message.
enum class WriteStatus { Ok, DiskFull, Failed };

struct WriteResult {
    WriteStatus status = WriteStatus::Ok;
    QString error;  // for the user, when status is not Ok
    bool Ok() const { return status == WriteStatus::Ok; }
};

inline constexpr char kPartSuffix[] = ".part";

// A whole file: bytes go to PATH.part; Commit() flushes them to the disk,
// renames the file to PATH and syncs its folder. Destroyed uncommitted, it
// removes PATH.part.
class PartFile {
  public:
    explicit PartFile(QString path);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    WriteResult Open();
    WriteResult Write(const QByteArray& bytes);
    WriteResult Commit();
    QString PartPath() const { return path_ + QLatin1String(kPartSuffix); }

  private:
    QString path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Writes `bytes` as the file `path` through a PartFile.
WriteResult WriteWholeFile(const QString& path, const QByteArray& bytes);

// A file that grows by whole rows.
class AppendFile {
  public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Writes `path`, which must not exist yet, whole with `first` (through
    // a PartFile, so that under its name it always holds at least that),
    // then opens it to append to.
    WriteResult Create(const QString& path, const QByteArray& first);
    // Appends `row` whole, or, when the disk takes only part of it, cuts
    // the file back to where it was and reports the failure.
    WriteResult Append(const QByteArray& row);
    // Flushes what was appended to the disk.
    WriteResult Sync();
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    qint64 Size() const { return size_; }

  private:
    int fd_ = -1;
    qint64 size_ = 0;
    QString path_;
};

}  // namespace vantrel::recording
