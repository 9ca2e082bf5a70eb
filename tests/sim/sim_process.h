// Test support for driving a real vantrel-sim process: start it, read its
// standard output line by line, and talk to it as a UDP or serial client.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::sim::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// A fresh directory under the system's temporary directory, removed with
// its content at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

class SimProcess {
  public:
    // Starts the simulator with `args` and waits for its ready lines (the
    // serial one when --serial-link is among the arguments).
    explicit SimProcess(std::vector<std::string> args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }
    std::uint16_t UdpPort() const { return udpPort_; }
    const std::string& SerialPath() const { return serialPath_; }

    // The next output line that starts with `prefix` (earlier lines that do
    // not match are kept for later calls), or nothing after `timeout`.
    std::optional<std::string> WaitForLine(const std::string& prefix,
                                           std::chrono::milliseconds timeout = 5s);
    // Sends the signal and returns the exit status, or -1 if the process had
    // to be killed.
    int Stop(int signal);
    // Sends the signal and leaves the process running.
    void Signal(int signal);
    bool Running();

  private:
    void ReadAvailable(std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    bool ready_ = false;
    std::uint16_t udpPort_ = 0;
    std::string serialPath_;
};

// A UDP socket on 127.0.0.1 (or another loopback address), port chosen by
// the system unless given.
class UdpPeer {
  public:
    explicit UdpPeer(const std::string& address = "127.0.0.1", std::uint16_t port = 0);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    std::uint16_t Port() const { return port_; }
    void SendTo(const Bytes& data, std::uint16_t port, const std::string& address = "127.0.0.1");
    // One datagram, or nothing after `timeout`; `from` gets the sender.
    std::optional<Bytes> Receive(std::chrono::milliseconds timeout, std::string* from = nullptr);
    // Request and reply in one go.
    std::optional<Bytes> Exchange(const Bytes& request, std::uint16_t port,
                                  std::chrono::milliseconds timeout = 2s);

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// The client end of the simulator's pseudo-terminal, in raw mode.
class PtyPeer {
  public:
    explicit PtyPeer(const std::string& path);
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Write(const Bytes& data);
    // Reads until `length` bytes have come or `timeout` has passed since the
    // last byte; `reads` counts the read calls that returned data.
    Bytes Read(std::size_t length, std::chrono::milliseconds timeout, int* reads = nullptr);
    Bytes Exchange(const Bytes& request, std::size_t replyLength,
                   std::chrono::milliseconds timeout = 2s);
    // Discards whatever is waiting.
    void Drain();
    // The other end has gone: the descriptor reports a hang-up.
    bool HungUp() const;

  private:
    int fd_ = -1;
};

std::string SimPath();

}  // namespace vantrel::sim::test
