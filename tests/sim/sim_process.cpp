/*
 * Runs the simulator as a child process and gives tests a UDP socket and a pseudo-terminal client
 * to talk to it. The child's standard output comes through a pipe, is cut into lines and is kept
 * until a test asks for a line by its prefix; the start-up itself waits for the ready lines this
 * way and takes the UDP port and serial path from them. No thread reads in the background: output
 * moves only while WaitForLine runs. Waits for output, datagrams and serial bytes go through poll
 * with a time limit.
 */
#include "sim_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace vantrel::sim::test {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait for ever": a deadline 5 ms in the
// past gives 0, not -5. Fractions of a millisecond are cut off.
int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

sockaddr_in Address(const std::string& ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port has to be swapped to network byte order here, while inet_pton already writes the
    // address that way.
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    return a;
}

}  // namespace

std::string SimPath() {
    return VANTREL_SIM_PATH;
}

TempDir::TempDir() {
    // mkdtemp replaces the six X in place, hence a string of our own to write into. If it fails,
    // path_ stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-sim-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    if (!path_.empty()) {
        std::filesystem::remove_all(path_, ec);
    }
}

// Any early return leaves ready_ false, so callers check Ready() first. Once the fork has
// happened, the destructor still stops the child and closes the pipe, even if no ready line came.
SimProcess::SimProcess(std::vector<std::string> args) {
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the simulator. The copy that dup2
    // makes as standard output does not inherit the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    bool wantSerial = false;
    for (const auto& a : args) {
        wantSerial = wantSerial || a == "--serial-link";
    }
    std::vector<std::string> argv{SimPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        // execv wants writable pointers that end in a null, and these point into argv, which must
        // stay unchanged until the call. If it fails, _exit ends the child at once, without the
        // exit handlers and buffered output copied from the test program.
        std::vector<char*> raw;
        for (auto& a : argv) {
            raw.push_back(a.data());
        }
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The descriptor is made non-blocking so that the read loop in ReadAvailable ends when the
    // pipe is empty instead of hanging there.
    out_ = pipeFds[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);

    // Generous: the machine may be busy with a parallel test run.
    const auto udp = WaitForLine("ready udp ", 15s);
    if (!udp) {
        return;
    }
    udpPort_ = static_cast<std::uint16_t>(std::stoi(udp->substr(udp->rfind(':') + 1)));
    if (wantSerial) {
        const auto serial = WaitForLine("ready serial ", 5s);
        if (!serial) {
            return;
        }
        serialPath_ = serial->substr(std::strlen("ready serial "));
    }
    ready_ = true;
}

SimProcess::~SimProcess() {
    if (pid_ > 0) {
        Stop(SIGTERM);
    }
    if (out_ >= 0) {
        ::close(out_);
    }
}

// Waits at most `wait` for the first bytes, then takes all there is. Complete lines move to lines_
// without their newline and an unfinished tail stays in pending_: "a\nb" yields the line "a" and
// keeps "b" until its newline comes.
void SimProcess::ReadAvailable(std::chrono::milliseconds wait) {
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
        return;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
    }
    for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, nl));
        pending_.erase(0, nl + 1);
    }
}

std::optional<std::string> SimProcess::WaitForLine(const std::string& prefix,
                                                   std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        for (auto it = lines_.begin(); it != lines_.end(); ++it) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (it->rfind(prefix, 0) == 0) {
                std::string line = *it;
                lines_.erase(it);
                return line;
            }
        }
        const int left = RemainingMs(deadline);
        // Tested after the search, so that even a timeout of zero finds a line that is already
        // kept.
        if (left == 0 || out_ < 0) {
            return std::nullopt;
        }
        ReadAvailable(std::chrono::milliseconds(std::min(left, 50)));
    }
}

bool SimProcess::Running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
}

void SimProcess::Signal(int signal) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

int SimProcess::Stop(int signal) {
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, signal);
    const auto deadline = Clock::now() + 10s;
    int status = 0;
    while (Clock::now() < deadline) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Marks the child as collected. The destructor and later calls then send no signal to
            // a number the system may have given to another process.
            pid_ = -1;
            // A death by signal is reported as shells do: SIGTERM, number 15, gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

UdpPeer::UdpPeer(const std::string& address, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const sockaddr_in a = Address(address, port);
    ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    // With port 0 the system picks one at bind, so the real number has to be read back.
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.sin_port);
}

UdpPeer::~UdpPeer() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void UdpPeer::SendTo(const Bytes& data, std::uint16_t port, const std::string& address) {
    const sockaddr_in a = Address(address, port);
    ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

std::optional<Bytes> UdpPeer::Receive(std::chrono::milliseconds timeout, std::string* from) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return std::nullopt;
    }
    // Larger than any UDP datagram, so none is cut short.
    Bytes buf(65536);
    sockaddr_in sender{};
    socklen_t len = sizeof sender;
    const ssize_t n =
        ::recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&sender), &len);
    if (n < 0) {
        return std::nullopt;
    }
    buf.resize(static_cast<std::size_t>(n));
    if (from != nullptr) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text);
        *from = text;
    }
    return buf;
}

// The first datagram waiting counts as the reply, so nothing older may be left in the queue.
std::optional<Bytes> UdpPeer::Exchange(const Bytes& request, std::uint16_t port,
                                       std::chrono::milliseconds timeout) {
    SendTo(request, port);
    return Receive(timeout);
}

PtyPeer::PtyPeer(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    // Raw mode keeps the terminal layer from echoing, translating line ends or acting on control
    // characters, any of which would spoil binary frames.
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
}

PtyPeer::~PtyPeer() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// A write may take only part of the data, so the loop goes on from `done`. A full buffer is waited
// out in steps of 100 ms; any other error gives up the rest.
void PtyPeer::Write(const Bytes& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

Bytes PtyPeer::Read(std::size_t length, std::chrono::milliseconds timeout, int* reads) {
    Bytes out;
    std::uint8_t buf[4096];
    auto deadline = Clock::now() + timeout;
    while (out.size() < length) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, RemainingMs(deadline)) <= 0) {
            break;
        }
        // Asks for no more than is still missing, so surplus bytes stay for the next Read or for
        // Drain.
        const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, length - out.size()));
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            if (reads != nullptr) {
                ++*reads;
            }
            // Each arrival restarts the clock: with a timeout of 2 s, bytes that come once a
            // second keep the read going until `length` is reached.
            deadline = Clock::now() + timeout;
        }
    }
    return out;
}

Bytes PtyPeer::Exchange(const Bytes& request, std::size_t replyLength,
                        std::chrono::milliseconds timeout) {
    Write(request);
    return Read(replyLength, timeout);
}

void PtyPeer::Drain() {
    std::uint8_t buf[4096];
    while (::read(fd_, buf, sizeof buf) > 0) {
    }
}

bool PtyPeer::HungUp() const {
    pollfd p{fd_, POLLIN, 0};
    // poll reports a hang-up whether or not it was asked for, and the zero timeout makes this a
    // mere look at the present state.
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

}  // namespace vantrel::sim::test
