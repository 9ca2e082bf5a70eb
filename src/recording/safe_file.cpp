/*
 * Turns POSIX file calls into WriteResults for two kinds of writer. PartFile goes through Open,
 * Write and Commit in that order, and after a failed step its destructor does the clean-up.
 * AppendFile creates its file through a PartFile, then holds its own descriptor and a size_ that
 * grows only after a complete append, so it marks where a failed one is cut back to.
 */
#include "recording/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>

namespace vantrel::recording {
namespace {

WriteResult FromErrno(int error, const QString& path) {
    WriteResult r;
    r.status = error == ENOSPC || error == EDQUOT ? WriteStatus::DiskFull : WriteStatus::Failed;
    r.error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    return r;
}

// Writes all of `bytes`; on failure returns errno and leaves `written` at
// what went out before it.
int WriteAll(int fd, const QByteArray& bytes, qint64& written) {
    written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // Taking no bytes counts as a full disk; trying again could loop forever.
        if (n == 0) {
            return ENOSPC;
        }
        written += n;
    }
    return 0;
}

int CreateFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// A rename is on the disk only once the folder holding it is.
int SyncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // errno is saved before close(), which could overwrite it.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace

PartFile::PartFile(QString path) : path_(std::move(path)) {}

PartFile::~PartFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_) {
        ::unlink(QFile::encodeName(PartPath()).constData());
    }
}

WriteResult PartFile::Open() {
    fd_ = CreateFile(PartPath());
    return fd_ < 0 ? FromErrno(errno, PartPath()) : WriteResult{};
}

WriteResult PartFile::Write(const QByteArray& bytes) {
    qint64 written = 0;
    const int error = WriteAll(fd_, bytes, written);
    return error != 0 ? FromErrno(error, PartPath()) : WriteResult{};
}

WriteResult PartFile::Commit() {
    if (::fsync(fd_) != 0) {
        return FromErrno(errno, PartPath());
    }
    const int closed = ::close(fd_) == 0 ? 0 : errno;
    // Cleared even when close() failed, so the destructor does not close the same number again.
    fd_ = -1;
    if (closed != 0) {
        return FromErrno(closed, PartPath());
    }
    if (::rename(QFile::encodeName(PartPath()).constData(), QFile::encodeName(path_).constData()) !=
        0) {
        return FromErrno(errno, path_);
    }
    // Set before the folder sync because the ".part" name is already gone. If that sync fails, the
    // caller gets an error although the file stands under its final name.
    committed_ = true;
    const int synced = SyncFolderOf(path_);
    return synced != 0 ? FromErrno(synced, path_) : WriteResult{};
}

WriteResult WriteWholeFile(const QString& path, const QByteArray& bytes) {
    PartFile file(path);
    WriteResult r = file.Open();
    if (r.Ok()) {
        r = file.Write(bytes);
    }
    if (r.Ok()) {
        r = file.Commit();
    }
    return r;
}

AppendFile::~AppendFile() {
    Close();
}

WriteResult AppendFile::Create(const QString& path, const QByteArray& first) {
    Close();
    path_ = path;
    size_ = 0;
    // Checked first because the rename in Commit() would silently replace an existing file.
    if (QFile::exists(path)) {
        return FromErrno(EEXIST, path);
    }
    WriteResult r = WriteWholeFile(path, first);
    if (!r.Ok()) {
        return r;
    }
    // O_APPEND puts each write at the current end, also after a cut. With size_ 500 and 60 bytes
    // of a 100-byte row written, the file is cut from 560 to 500 and the next row starts at 500; a
    // plain offset would stay at 560 and leave a hole.
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) {
        return FromErrno(errno, path);
    }
    size_ = first.size();
    return {};
}

WriteResult AppendFile::Append(const QByteArray& row) {
    qint64 written = 0;
    const int error = WriteAll(fd_, row, written);
    if (error == 0) {
        size_ += written;
        return {};
    }
    // If the cut fails too, IsOpen() turns false; `error` still holds the write's own failure,
    // which is what gets reported.
    if (written > 0 && ::ftruncate(fd_, size_) != 0) {
        // The part of the row stays; nothing more is appended after it.
        Close();
    }
    return FromErrno(error, path_);
}

WriteResult AppendFile::Sync() {
    return ::fdatasync(fd_) != 0 ? FromErrno(errno, path_) : WriteResult{};
}

void AppendFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace vantrel::recording
