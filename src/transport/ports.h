// The platform's ports under the two transports: a datagram socket and a
// serial device, and the wait between passes. Real implementations use
// QUdpSocket and QSerialPort; tests put in-memory fakes in their place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QHostAddress>
#include <QString>

#include "link/link_settings.h"
#include "reports/link_events.h"
#include "transport/transport.h"
#include "transport/wakeup.h"

class QUdpSocket;
class QSerialPort;

namespace vantrel {

class UdpPort {
  public:
    virtual ~UdpPort() = default;
    // Sends one datagram; throws LinkError when it cannot be sent.
    virtual void SendTo(const QHostAddress& address, quint16 port, const std::uint8_t* bytes,
                        std::size_t length) = 0;
    // Takes one waiting datagram without waiting; returns its length, 0 when
    // none waits. Datagrams longer than `capacity` are cut. `senderIPv4` gets
    // the sender's IPv4 address in host order (0 for a sender without one):
    // compared at every reply, it is kept a plain number.
    virtual std::size_t Receive(std::uint8_t* buffer, std::size_t capacity,
                                std::uint32_t* senderIPv4) = 0;
    // Tells the port where requests go whenever that changes (a null
    // address or port 0: nowhere known), so that it may make them its
    // fastest way.
    virtual void Aim(const QHostAddress& address, quint16 port) {
        (void)address;
        (void)port;
    }
    // Descriptors to wait on, or -1.
    virtual int Fd() const { return -1; }
    virtual int SecondFd() const { return -1; }
    // A port that can wait for a datagram itself saves the loop a poll() per
    // reply when the datagram socket is all there is to watch.
    virtual bool CanWait() const { return false; }
    // Like Receive, but waits up to `maxMs` for a datagram to arrive.
    virtual std::size_t ReceiveWait(std::uint8_t* buffer, std::size_t capacity,
                                    std::uint32_t* senderIPv4, int maxMs) {
        (void)maxMs;
        return Receive(buffer, capacity, senderIPv4);
    }
    // True while the port stamps each datagram with the time it arrived:
    // the receive then tells whether a datagram was already waiting when
    // a request went out, without a read before every request to empty
    // the input.
    virtual bool StampsArrivals() const { return false; }
    // The time now, on the clock of the stamps.
    virtual std::int64_t StampNow() const { return 0; }
    // When the datagram the last Receive or ReceiveWait returned arrived;
    // kUnknownArrival for one the port could not stamp.
    virtual std::int64_t LastArrival() const { return kUnknownArrival; }
    static constexpr std::int64_t kUnknownArrival = INT64_MAX;
};

class SerialPort {
  public:
    virtual ~SerialPort() = default;
    virtual bool IsOpen() const = 0;
    // Returns false with the reason in `error`.
    virtual bool Open(const SerialSettings& settings, QString* error) = 0;
    virtual void Close() = 0;
    // What has arrived, without waiting.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t capacity) = 0;
    // True when the last Read took all the port held: a read right after it
    // would find nothing, so the drain before a request may be left out.
    virtual bool TookAll() const { return false; }
    // Write failures are the port's business: nothing is reported or retried.
    virtual void Write(const std::uint8_t* bytes, std::size_t length) = 0;
    virtual SerialStatus Status() const = 0;
    virtual int Fd() const { return -1; }
    // True once the open port has gone away for good: its device hung up or
    // vanished. Only a new Open clears it.
    virtual bool Lost() const { return false; }
};

// Waits at most `maxMs` for bytes on either transport or a wake-up signal.
class InputWaiter {
  public:
    virtual ~InputWaiter() = default;
    virtual void WaitForInput(int maxMs) = 0;
    // Whether a datagram on the UDP port ends the wait. Not while requests
    // take the serial port: nothing reads the socket then, and a datagram
    // left in it (an answer to a broadcast) would end every wait at once.
    virtual void WatchDatagrams(bool on) = 0;
};

class QtUdpPort final : public UdpPort {
  public:
    // Binds an ephemeral port on every interface, so that scan answers and
    // broadcasts reach it.
    QtUdpPort();
    ~QtUdpPort() override;
    void Aim(const QHostAddress& address, quint16 port) override;
    void SendTo(const QHostAddress& address, quint16 port, const std::uint8_t* bytes,
                std::size_t length) override;
    std::size_t Receive(std::uint8_t* buffer, std::size_t capacity,
                        std::uint32_t* senderIPv4) override;
    int Fd() const override;
    int SecondFd() const override { return direct_; }
    bool CanWait() const override;
    std::size_t ReceiveWait(std::uint8_t* buffer, std::size_t capacity, std::uint32_t* senderIPv4,
                            int maxMs) override;
    bool StampsArrivals() const override { return vouched_; }
    std::int64_t StampNow() const override;
    std::int64_t LastArrival() const override { return lastArrival_; }

  private:
    std::size_t ReceiveFlags(int fd, std::uint8_t* buffer, std::size_t capacity,
                             std::uint32_t* senderIPv4, int flags);
    void CloseDirect();

    std::unique_ptr<QUdpSocket> socket_;
    int fd_ = -1;
    // A second socket on fd_'s port, connected to where requests go: see
    // Aim. -1 while there is none; everything then takes fd_.
    int direct_ = -1;
    std::uint32_t directAddress_ = 0;  // host order
    quint16 directPort_ = 0;
    bool portShared_ = false;  // fd_'s port can take direct_ beside it
    // The last look at fd_ during a wait found a datagram: look there first.
    bool otherFirst_ = false;
    int waitMs_ = -1;        // receive time-out fd_ is set to
    int directWaitMs_ = -1;  // receive time-out direct_ is set to
    bool stamping_ = false;  // asked of the kernel
    bool vouched_ = false;   // the last datagram came stamped
    std::int64_t lastArrival_ = kUnknownArrival;
};

class QtSerialPort final : public SerialPort {
  public:
    QtSerialPort();
    ~QtSerialPort() override;
    bool IsOpen() const override;
    bool Open(const SerialSettings& settings, QString* error) override;
    void Close() override;
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override;
    void Write(const std::uint8_t* bytes, std::size_t length) override;
    SerialStatus Status() const override;
    int Fd() const override;
    bool Lost() const override { return lost_; }
    bool TookAll() const override { return tookAll_; }
    static constexpr int kNodeCheckMs = 500;

  private:
    // After a read that brought nothing: an error the port reported, or a
    // device node that is no longer there (looked at every kNodeCheckMs at
    // most).
    void CheckGone();

    std::unique_ptr<QSerialPort> port_;
    QString location_;  // the device node the port was opened at
    bool lost_ = false;
    bool tookAll_ = false;
    std::chrono::steady_clock::time_point nodeChecked_;
};

// Whether PollWaiter's wait ends as soon as input arrives. Where it does not
// (no poll(), a plain sleep), it lasts its limit whatever comes.
#ifdef __unix__
inline constexpr bool kWaitEndsAtInput = true;
#else
inline constexpr bool kWaitEndsAtInput = false;
#endif

// poll() on the transports' descriptors and the inbox's wake-up pipe.
class PollWaiter final : public InputWaiter {
  public:
    PollWaiter(const UdpPort& udp, const SerialPort& serial, Wakeup& wakeup)
        : udp_(udp), serial_(serial), wakeup_(wakeup) {}
    ~PollWaiter() override;
    PollWaiter(const PollWaiter&) = delete;
    PollWaiter& operator=(const PollWaiter&) = delete;
    void WaitForInput(int maxMs) override;
    void WatchDatagrams(bool on) override { datagrams_ = on; }

  private:
    // A timer ticking every `maxMs`, or -1 where there is none (the
    // waits then time out on their own).
    int Ticks(int maxMs);

    bool datagrams_ = true;
    int ticks_ = -1;
    int tickMs_ = 0;
    const UdpPort& udp_;
    const SerialPort& serial_;
    Wakeup& wakeup_;
};

}  // namespace vantrel
