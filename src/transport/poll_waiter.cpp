#include "transport/ports.h"

#include <cstdint>

#ifdef __unix__
#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#else
#include <QThread>
#endif

namespace vantrel {

#ifdef __unix__
PollWaiter::~PollWaiter() {
    if (ticks_ >= 0) {
        close(ticks_);
    }
}

int PollWaiter::Ticks(int maxMs) {
    if (maxMs != tickMs_) {
        tickMs_ = maxMs;
        if (ticks_ < 0) {
            ticks_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        }
        const timespec period{maxMs / 1000, (maxMs % 1000) * 1000000L};
        const itimerspec every{period, period};
        if (ticks_ >= 0 && timerfd_settime(ticks_, 0, &every, nullptr) != 0) {
            close(ticks_);
            ticks_ = -1;
        }
    }
    return ticks_;
}

void PollWaiter::WaitForInput(int maxMs) {
    // The wait ends at the latest at the next tick of a timer that keeps
    // running, not at a time-out that every poll() arms and cancels: on a
    // virtual machine each of those reprograms the processor's timer, which
    // cost the upgrade over the serial port some microseconds a record.
    const int ticks = maxMs > 0 ? Ticks(maxMs) : -1;
    const int timeout = ticks >= 0 ? -1 : maxMs;
    pollfd fds[5];
    nfds_t n = 0;
    for (const int fd : {datagrams_ ? udp_.Fd() : -1, datagrams_ ? udp_.SecondFd() : -1,
                         serial_.Fd(), wakeup_.Fd(), ticks}) {
        if (fd >= 0) {
            fds[n++] = pollfd{fd, POLLIN, 0};
        }
    }
    // A descriptor that has hung up (a USB cable pulled out while the port is
    // open) stays ready for good. Without it in a second wait an idle pass
    // still sleeps instead of spinning.
    bool woken = false;
    bool ticked = false;
    if (poll(fds, n, timeout) > 0) {
        nfds_t live = 0;
        bool input = false;
        for (nfds_t i = 0; i < n; ++i) {
            if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                continue;
            }
            const bool in = (fds[i].revents & POLLIN) != 0;
            input = input || in;
            woken = woken || (fds[i].fd == wakeup_.Fd() && in);
            ticked = ticked || (fds[i].fd == ticks && in);
            fds[live++] = pollfd{fds[i].fd, POLLIN, 0};
        }
        if (!input && live < n && poll(fds, live, timeout) > 0) {
            woken = true;  // whatever woke it, the pipe may hold a byte
            ticked = ticks >= 0;
        }
    }
    // Only a signalled pipe needs emptying; the reply path saves the call.
    if (woken) {
        wakeup_.Drain();
    }
    // Reading the count starts the next period.
    if (ticked) {
        std::uint64_t expired = 0;
        [[maybe_unused]] const auto got = read(ticks, &expired, sizeof expired);
    }
}
#else
PollWaiter::~PollWaiter() = default;

void PollWaiter::WaitForInput(int maxMs) {
    (void)udp_;
    (void)serial_;
    (void)wakeup_;
    QThread::msleep(static_cast<unsigned long>(maxMs));
}
#endif

}  // namespace vantrel
