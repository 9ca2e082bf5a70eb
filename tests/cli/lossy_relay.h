// A hostile network between the command line and the simulator, for tests.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <QtGlobal>

#include "frame/modbus_frame.h"
#include "loopback_udp.h"

namespace vantrel::cli_test {

// What the relay does to a reply.
enum class ReplyFault {
    Drop,
    Duplicate,       // sent twice, back to back
    DuplicateLater,  // the copy follows the next request, ahead of its reply
    Truncate,        // only the first 100 bytes
    Altered,         // the last byte before the CRC changed, the CRC made good again
};

// The reply to the n-th request (from 1) for a register: named so, a fault
// stays on the request it is meant for whatever else the link sends first.
struct RequestNumber {
    std::uint16_t reg;
    int nth;
    bool operator<(const RequestNumber& o) const {
        return reg != o.reg ? reg < o.reg : nth < o.nth;
    }
};

// A loopback relay between the command line and the simulator that spoils
// the replies it is told to, as a hostile network would. Replies are
// numbered from 0 in the order the simulator sent them, or named by the
// request they answer.
class LossyRelay {
  public:
    // Drops the replies to these requests.
    LossyRelay(quint16 listenPort, quint16 simPort, std::set<RequestNumber> drop)
        : dropByRequest_(std::move(drop)), simPort_(simPort) {
        client_ = BoundLoopback(listenPort);
        upstream_ = BoundLoopback(0);
        if (client_ >= 0 && upstream_ >= 0) {
            thread_ = std::thread([this] { Relay(); });
        }
    }
    LossyRelay(quint16 listenPort, quint16 simPort, std::set<int> drop)
        : LossyRelay(listenPort, simPort, Drops(drop)) {}
    LossyRelay(quint16 listenPort, quint16 simPort, std::map<int, ReplyFault> faults)
        : faults_(std::move(faults)), simPort_(simPort) {
        client_ = BoundLoopback(listenPort);
        upstream_ = BoundLoopback(0);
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
    // The port the command line sends to: the one it took for `listenPort` 0.
    quint16 Port() const { return BoundPort(client_); }
    // Replies dropped or otherwise spoiled so far.
    int Dropped() const { return spoiled_.load(); }

  private:
    static std::map<int, ReplyFault> Drops(const std::set<int>& drop) {
        std::map<int, ReplyFault> faults;
        for (const int r : drop) {
            faults[r] = ReplyFault::Drop;
        }
        return faults;
    }
    void Relay() {
        const sockaddr_in sim = Loopback(simPort_);
        sockaddr_in cli{};
        bool haveClient = false;
        int replies = 0;
        char buffer[65536];
        std::vector<char> held;                   // a copy waiting for the next request
        std::map<std::uint16_t, int> requestsOf;  // requests seen per register
        RequestNumber lastRequest{0, 0};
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
                if (n >= 4) {
                    const auto reg =
                        static_cast<std::uint16_t>((static_cast<std::uint8_t>(buffer[2]) << 8) |
                                                   static_cast<std::uint8_t>(buffer[3]));
                    lastRequest = RequestNumber{reg, ++requestsOf[reg]};
                }
                if (n > 0) {
                    ::sendto(upstream_, buffer, static_cast<std::size_t>(n), 0,
                             reinterpret_cast<const sockaddr*>(&sim), sizeof sim);
                }
                if (n > 0 && !held.empty()) {
                    ToClient(cli, held.data(), held.size());
                    held.clear();
                }
            }
            if ((fds[1].revents & POLLIN) != 0) {
                const ssize_t n = ::recv(upstream_, buffer, sizeof buffer, 0);
                if (n <= 0 || !haveClient) {
                    continue;
                }
                const auto size = static_cast<std::size_t>(n);
                if (dropByRequest_.count(lastRequest) != 0) {
                    dropByRequest_.erase(lastRequest);
                    spoiled_.fetch_add(1);
                    ++replies;
                    continue;
                }
                const auto fault = faults_.find(replies++);
                if (fault == faults_.end()) {
                    ToClient(cli, buffer, size);
                    continue;
                }
                spoiled_.fetch_add(1);
                switch (fault->second) {
                    case ReplyFault::Drop:
                        break;
                    case ReplyFault::Duplicate:
                        ToClient(cli, buffer, size);
                        ToClient(cli, buffer, size);
                        break;
                    case ReplyFault::DuplicateLater:
                        ToClient(cli, buffer, size);
                        held.assign(buffer, buffer + size);
                        break;
                    case ReplyFault::Truncate:
                        ToClient(cli, buffer, std::min<std::size_t>(size, 100));
                        break;
                    case ReplyFault::Altered:
                        if (size > 3) {
                            buffer[size - 3] = static_cast<char>(buffer[size - 3] ^ 0x01);
                            vantrel::frame::AppendCrc(reinterpret_cast<std::uint8_t*>(buffer),
                                                      size - 2);
                        }
                        ToClient(cli, buffer, size);
                        break;
                }
            }
        }
    }
    void ToClient(const sockaddr_in& cli, const char* bytes, std::size_t n) {
        ::sendto(client_, bytes, n, 0, reinterpret_cast<const sockaddr*>(&cli), sizeof cli);
    }

    std::map<int, ReplyFault> faults_;
    std::set<RequestNumber> dropByRequest_;
    quint16 simPort_;
    int client_ = -1;
    int upstream_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> spoiled_{0};
    std::thread thread_;
};

}  // namespace vantrel::cli_test
