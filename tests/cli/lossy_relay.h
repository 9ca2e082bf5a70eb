// A hostile network between the command line and the simulator, for tests.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include <QtGlobal>

namespace vantrel::cli_test {

// A loopback relay between the command line and the simulator that loses the
// replies it is told to, as a lossy network would. Replies are numbered from
// 0 in the order the simulator sent them.
class LossyRelay {
  public:
    LossyRelay(quint16 listenPort, quint16 simPort, std::set<int> drop)
        : drop_(std::move(drop)), simPort_(simPort) {
        client_ = Bound(listenPort);
        upstream_ = Bound(0);
        if (client_ >= 0 && upstream_ >= 0) {
            thread_ = std::thread([this] { Relay(); });
        }
    }
    ~LossyRelay() {
        stop_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
        for (const int fd : {client_, upstream_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    bool Running() const { return thread_.joinable(); }
    int Dropped() const { return dropped_.load(); }

  private:
    static sockaddr_in Loopback(quint16 port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static int Bound(quint16 port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in a = Loopback(port);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void Relay() {
        const sockaddr_in sim = Loopback(simPort_);
        sockaddr_in cli{};
        bool haveClient = false;
        int replies = 0;
        char buffer[65536];
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop_.load() && std::chrono::steady_clock::now() < end) {
            pollfd fds[2] = {{client_, POLLIN, 0}, {upstream_, POLLIN, 0}};
            if (::poll(fds, 2, 50) <= 0) {
                continue;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                socklen_t len = sizeof cli;
                const ssize_t n = ::recvfrom(client_, buffer, sizeof buffer, 0,
                                             reinterpret_cast<sockaddr*>(&cli), &len);
                haveClient = haveClient || n >= 0;
                if (n > 0) {
                    ::sendto(upstream_, buffer, static_cast<std::size_t>(n), 0,
                             reinterpret_cast<const sockaddr*>(&sim), sizeof sim);
                }
            }
            if ((fds[1].revents & POLLIN) != 0) {
                const ssize_t n = ::recv(upstream_, buffer, sizeof buffer, 0);
                if (n > 0 && drop_.count(replies++) != 0) {
                    dropped_.fetch_add(1);
                } else if (n > 0 && haveClient) {
                    ::sendto(client_, buffer, static_cast<std::size_t>(n), 0,
                             reinterpret_cast<const sockaddr*>(&cli), sizeof cli);
                }
            }
        }
    }

    std::set<int> drop_;
    quint16 simPort_;
    int client_ = -1;
    int upstream_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> dropped_{0};
    std::thread thread_;
};

}  // namespace vantrel::cli_test
