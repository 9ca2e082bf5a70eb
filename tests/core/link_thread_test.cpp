// The link with its real thread and transports: a test instrument answers
// over loopback UDP, and over a pseudo-terminal where it writes every reply
// in small pieces.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "link/link_thread.h"
#include "loop_harness.h"
#include "reports/main_thread_events.h"
#include "support/pty.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Waits, serving the main thread's events, until `done` holds or `limit` passed.
template <typename P>
bool WaitFor(P&& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A test instrument in a thread of its own; `Answer` is called for every
// request with its bytes and writes the reply.
class Peer {
  public:
    virtual ~Peer() = default;

    std::vector<Request> Received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

  protected:
    void Start() {
        thread_ = std::thread([this] { Loop(); });
    }
    void Finish() {
        stop_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    void Record(const Bytes& request) {
        std::lock_guard lock(mutex_);
        received_.push_back(Describe(request));
    }

  private:
    virtual void Serve() = 0;  // one round: wait up to 10 ms, answer what came
    void Loop() {
        // Bounded: a test that hangs ends by itself.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!stop_.load() && std::chrono::steady_clock::now() < end) {
            Serve();
        }
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Request> received_;
};

class UdpPeer final : public Peer {
  public:
    // Port 0 takes a free one (Port() tells which): a fixed port of the
    // ephemeral range can be taken by any socket of a parallel test first.
    explicit UdpPeer(quint16 port = 0) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        socklen_t len = sizeof a;
        if (bound_ && getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port_ = ntohs(a.sin_port);
        }
        Start();
    }
    ~UdpPeer() override {
        Finish();
        close(fd_);
    }
    bool Bound() const { return bound_; }
    quint16 Port() const { return port_; }

  private:
    void Serve() override {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) {
            return;
        }
        std::uint8_t buffer[4096];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n <= 0) {
            return;
        }
        const Bytes request(buffer, buffer + n);
        Record(request);
        const Bytes reply = InstrumentReply(request);
        if (!reply.empty()) {
            sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                   fromLength);
        }
    }

    int fd_;
    bool bound_ = false;
    quint16 port_ = 0;
};

// The instrument end of a pseudo-terminal; the link opens the other end.
class PtyPeer final : public Peer {
  public:
    PtyPeer() : path_(QString::fromLocal8Bit(pty_.name)) { Start(); }
    ~PtyPeer() override { Finish(); }
    bool Opened() const { return pty_.opened; }
    const QString& Path() const { return path_; }

  private:
    void Serve() override {
        pollfd p{pty_.master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0 || (p.revents & POLLIN) == 0) {
            std::this_thread::sleep_for(1ms);
            return;
        }
        std::uint8_t buffer[4096];
        const ssize_t n = read(pty_.master, buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        pending_.insert(pending_.end(), buffer, buffer + n);
        // The link sends only 8-byte requests here.
        while (pending_.size() >= 8) {
            if (!frame::CrcValid(pending_.data(), 8)) {
                pending_.erase(pending_.begin());
                continue;
            }
            const Bytes request(pending_.begin(), pending_.begin() + 8);
            pending_.erase(pending_.begin(), pending_.begin() + 8);
            Record(request);
            WriteInPieces(InstrumentReply(request));
        }
    }
    void WriteInPieces(const Bytes& reply) {
        for (std::size_t i = 0; i < reply.size(); i += 64) {
            const std::size_t n = std::min<std::size_t>(64, reply.size() - i);
            if (write(pty_.master, reply.data() + i, n) != static_cast<ssize_t>(n)) {
                return;
            }
            std::this_thread::sleep_for(50us);
        }
    }

    Pty pty_;
    QString path_;
    Bytes pending_;
};

void ExpectCapture(const CaptureHandOver& capture, int depth) {
    ASSERT_EQ(capture.Depth(), depth);
    for (std::size_t i = 0; i < std::size_t(depth); ++i) {
        ASSERT_EQ(capture.Ch1()[i], SampleValue(0, i)) << i;
        ASSERT_EQ(capture.Ch2()[i], SampleValue(1, i)) << i;
    }
}

// Two captures, at the smallest and the largest depth, then the link stops.
void FetchTwoCaptures(Link& link, LinkSettings s) {
    s.autoRefresh = true;
    s.depthIndex = 0;
    link.Inbox().Publish(s);
    link.Start();
    ASSERT_TRUE(WaitFor([&] { return link.Capture().WaveReady(); }));
    ExpectCapture(link.Capture(), 1024);
    // The cycle waits at step 100 until the capture is cleared, so the new
    // depth is in place before the next fetch starts.
    s.depthIndex = 4;
    link.Inbox().Publish(s);
    link.Capture().ClearWaveReady();
    ASSERT_TRUE(WaitFor([&] { return link.Capture().WaveReady(); }));
    ExpectCapture(link.Capture(), 16384);
    link.Stop();
}

LinkSettings Udp(quint16 port) {
    LinkSettings s;
    s.commInterface = 0;
    s.ipAddress = QStringLiteral("127.0.0.1");
    s.portText = QString::number(port);
    s.broadcastAddress = QStringLiteral("127.255.255.255");
    return s;
}

TEST(LinkOverUdp, FetchesCompleteCaptures) {
    UdpPeer peer;
    ASSERT_TRUE(peer.Bound());
    RecordingEvents events;
    Link link(events);
    FetchTwoCaptures(link, Udp(peer.Port()));
    std::lock_guard lock(events.mutex);
    EXPECT_EQ(events.captures, 2);
    EXPECT_FALSE(events.gpioBlocks.empty());
}

TEST(LinkOverUdp, FramesSentAtOnceAndTasksReachTheInstrumentDuringTheCycle) {
    UdpPeer peer;
    ASSERT_TRUE(peer.Bound());
    RecordingEvents events;
    // Every capture is taken at once, so the cycle keeps running.
    Link link(events);
    events.onCapture = [&] { link.Capture().ClearWaveReady(); };
    LinkSettings s = Udp(peer.Port());
    s.autoRefresh = true;
    link.Inbox().Publish(s);
    link.Start();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(events.mutex);
        return events.captures >= 2;
    }));
    ASSERT_TRUE(link.Inbox().SendWriteRegister(reg::kRunFlag, 0));
    link.Inbox().QueueWriteRegister(reg::kDcVoltage, 1234);
    auto acked = [&](std::uint16_t r, std::uint16_t value) {
        std::lock_guard lock(events.mutex);
        return std::any_of(events.acks.begin(), events.acks.end(),
                           [&](const auto& a) { return a.reg == r && a.value == value; });
    };
    ASSERT_TRUE(WaitFor([&] { return acked(reg::kRunFlag, 0) && acked(reg::kDcVoltage, 1234); }));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(events.mutex);
        return !events.tasks.empty();
    }));
    // The cycle goes on afterwards.
    const int captures = [&] {
        std::lock_guard lock(events.mutex);
        return events.captures;
    }();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(events.mutex);
        return events.captures > captures;
    }));
    link.Stop();
    const auto received = peer.Received();
    EXPECT_EQ(std::count(received.begin(), received.end(), Request{0x06, reg::kRunFlag, 0}), 1);
    EXPECT_EQ(std::count(received.begin(), received.end(), Request{0x06, reg::kDcVoltage, 1234}),
              1);
    std::lock_guard lock(events.mutex);
    EXPECT_EQ(events.tasks[0], (std::pair<std::int32_t, bool>{kTaskWriteSingle, true}));
}

// Reports handed to the main thread arrive there, also while the main thread
// is stopping the link.
TEST(LinkOverUdp, ReportsAreHandedToTheMainThread) {
    UdpPeer peer;
    ASSERT_TRUE(peer.Bound());
    struct ThreadCheck final : RecordingEvents {
        void Report(const LinkReport& report) override {
            RecordingEvents::Report(report);
            if (std::holds_alternative<report::CaptureReady>(report)) {
                onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
            }
        }
        bool onMainThread = true;
    } target;
    QObject context;
    MainThreadEvents handOver(&context, target);
    Link link(handOver);
    target.onCapture = [&] { link.Capture().ClearWaveReady(); };
    LinkSettings s = Udp(peer.Port());
    s.autoRefresh = true;
    link.Inbox().Publish(s);
    link.Start();
    ASSERT_TRUE(WaitFor([&] { return target.captures >= 3; }));
    link.Stop();
    handOver.Close();
    EXPECT_TRUE(target.onMainThread);
}

TEST(LinkOverSerial, FetchesCompleteCapturesWrittenInPieces) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Opened());
    RecordingEvents events;
    Link link(events);
    SerialSettings port;
    port.portName = peer.Path();
    link.Inbox().RequestSerialOpen(port);
    LinkSettings s;
    s.commInterface = 2;
    FetchTwoCaptures(link, s);
    std::lock_guard lock(events.mutex);
    ASSERT_FALSE(events.serialStates.empty());
    EXPECT_TRUE(events.serialStates[0].open) << events.serialStates[0].error.toStdString();
    EXPECT_EQ(events.captures, 2);
}

}  // namespace
}  // namespace vantrel::test
