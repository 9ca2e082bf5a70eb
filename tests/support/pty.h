// A raw pseudo-terminal for tests: `name` is the port's device, `master` its
// far end, where the instrument would be. Both ends close with it.
#pragma once

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vantrel::test {

struct Pty {
    Pty() {
        termios raw{};
        cfmakeraw(&raw);
        opened = openpty(&master, &slave, name, &raw, nullptr) == 0;
    }
    ~Pty() {
        for (const int fd : {master, slave}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    void CloseFarEnd() {
        close(master);
        master = -1;
    }

    bool opened = false;
    int master = -1;
    int slave = -1;
    char name[256] = {};
};

}  // namespace vantrel::test
