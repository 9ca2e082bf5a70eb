/*
 * Turns SIGINT and SIGTERM into readable data on a descriptor, which the Qt event loop hands to a
 * plain member; the first signal is kept.
 */
#include "stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

namespace vantrel::cli {

StopSignals::StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    // Blocked first, since an unblocked signal would take its default action.
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    fd_ = signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_.emplace(fd_, QSocketNotifier::Read);
        QObject::connect(&*notifier_, &QSocketNotifier::activated, [this] {
            signalfd_siginfo info{};
            // Non-blocking reads empty the queue until none is left.
            while (::read(fd_, &info, sizeof info) == sizeof info) {
                if (signal_ == 0) {
                    signal_ = static_cast<int>(info.ssi_signo);
                }
            }
        });
    }
}

StopSignals::~StopSignals() {
    // The notifier must go before its descriptor is closed.
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

QString StopSignals::Name() const {
    return signal_ == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT");
}

}  // namespace vantrel::cli
