#include "transport/wakeup.h"

#ifdef __unix__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vantrel {

#ifdef __unix__
Wakeup::Wakeup() {
    if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) {
        fds_[0] = fds_[1] = -1;
    }
}

Wakeup::~Wakeup() {
    for (const int fd : fds_) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void Wakeup::Signal() {
    if (fds_[1] >= 0) {
        const char byte = 1;
        // A full pipe already wakes the reader; nothing is lost by a failed write.
        [[maybe_unused]] const auto n = write(fds_[1], &byte, 1);
    }
}

void Wakeup::Drain() {
    char bytes[64];
    while (fds_[0] >= 0 && read(fds_[0], bytes, sizeof bytes) > 0) {
    }
}
#else
// Without a pipe the communication thread still polls every millisecond.
Wakeup::Wakeup() = default;
Wakeup::~Wakeup() = default;
void Wakeup::Signal() {}
void Wakeup::Drain() {}
#endif

}  // namespace vantrel
