/*
 * Creates the terminal pair, puts its slave side in raw mode and publishes it through a symbolic
 * link. Open begins with Close, so it can be called again to replace the pair. Descriptors left by
 * an Open that failed midway are released by the next Close, at the latest in the destructor.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrel::sim {
namespace {

// Call it straight after the failing call, before anything else can change errno.
QString LastError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
    Close();
}

// Can be called repeatedly: the path is cleared and the descriptors are reset to -1. Another
// process may have pointed the link at its own terminal, hence the comparison with slavePath_.
void PseudoTerminal::Close() {
    // Remove the link only while it is still ours.
    if (!linkPath_.isEmpty() && QFile::symLinkTarget(linkPath_) == slavePath_) {
        ::unlink(QFile::encodeName(linkPath_).constData());
    }
    linkPath_.clear();
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

bool PseudoTerminal::Open(const QString& linkPath, QString& error) {
    Close();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) {
        error = LastError("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        error = LastError("pseudo-terminal set-up");
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = LastError("open slave");
        return false;
    }
    // Raw until the client sets its own mode: no echo, no line editing, no
    // translation of CR and LF.
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }

    const QByteArray link = QFile::encodeName(linkPath);
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and miss a stale link whose terminal is
    // gone, and symlink would then fail.
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath);
            return false;
        }
        ::unlink(link.constData());
    }
    if (::symlink(name, link.constData()) != 0) {
        error = LastError("symlink");
        return false;
    }
    // Recorded only once the link exists, so Close after a failed Open removes nothing at that
    // path.
    linkPath_ = linkPath;
    return true;
}

}  // namespace vantrel::sim
