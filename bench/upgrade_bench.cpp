// Measures a 2 MiB firmware upgrade over a pseudo-terminal: the link's
// upgrade steps (communication thread, reply handler, sequencer) against a
// plain blocking loop that writes the same frames to the same simulator and
// waits for each acknowledgement.
//
//   upgrade_bench [--rounds N]   (N upgrades each way, alternating; default 9)
//
// Prints, last, one figure per line as `name: value`; the median round.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "frame/modbus_frame.h"
#include "link/link_thread.h"
#include "registers/register_map.h"
#include "reports/link_events.h"
#include "upgrade/firmware_image.h"
#include "upgrade/upgrade_extension.h"

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;

// Limits each wait for more bytes, not the whole reply: a reply that comes in two pieces may take
// up to twice this.
constexpr int kReplyLimitMs = 2000;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The simulator on a pseudo-terminal of its own, sector erases immediate.
class SerialSim {
  public:
    explicit SerialSim(const QString& tty) {
        process_.start(QStringLiteral(VANTREL_SIM_PATH),
                       {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--serial-link"), tty, QStringLiteral("--erase-ms"),
                        QStringLiteral("0")});
        QByteArray seen;
        // The output is gathered because the ready text may arrive in pieces or after other lines.
        // The loop also ends when 5 s pass without output or the process exits, so the text is
        // looked for once more below.
        while (!seen.contains("ready serial") && process_.waitForReadyRead(5000)) {
            seen += process_.readAllStandardOutput();
        }
        if (!seen.contains("ready serial")) {
            throw std::runtime_error("vantrel-sim did not start");
        }
    }
    ~SerialSim() {
        // Asks the process to end and gives it 2 s, so that it is normally gone before the folder
        // with its terminal link is removed.
        process_.terminate();
        process_.waitForFinished(2000);
    }
    SerialSim(const SerialSim&) = delete;
    SerialSim& operator=(const SerialSim&) = delete;

  private:
    QProcess process_;
};

// The upgrade's frames one at a time, each sent when the last was answered.
class PlainUpgrade {
  public:
    explicit PlainUpgrade(const QString& tty)
        : fd_(::open(tty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY)) {
        // A constructor that throws never reaches its destructor, which is fine here because no
        // descriptor was opened.
        if (fd_ < 0) {
            throw std::runtime_error("plain loop: cannot open the pseudo-terminal");
        }
        termios t{};
        tcgetattr(fd_, &t);
        // Raw mode passes the frames through byte for byte. With the terminal's usual settings,
        // input would be held until a line end, and carriage returns or control characters in
        // binary data would be changed or acted on.
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~PlainUpgrade() { ::close(fd_); }
    PlainUpgrade(const PlainUpgrade&) = delete;
    PlainUpgrade& operator=(const PlainUpgrade&) = delete;

    // Sends the steps in their fixed order: file information, sector erases, records, end of
    // programming, reset. Each build call fills the shared buffer and returns the frame's length,
    // and Request returns only when the reply is in, so the next frame may overwrite the buffer.
    void Run(const upgrade::FirmwareImage& image) {
        const std::size_t size = image.Size();
        Request(frame::BuildWriteRegisters(f_, reg::kFirmwareInfo, upgrade::FileInfoWords(size)),
                8);
        for (std::size_t s = 0; s < upgrade::SectorCount(size); ++s) {
            Request(frame::BuildWriteRegister(f_, reg::kEraseSector, static_cast<std::uint16_t>(s)),
                    8);
        }
        // The last record is included. The counter has 16 bits, so the loop can end only while the
        // last record's number is below 65535.
        for (std::uint16_t k = 0; k <= upgrade::LastRecord(size); ++k) {
            Request(
                frame::BuildWriteFileRecord(f_, upgrade::kRecordLengthByte, k, upgrade::kRecordSize,
                                            upgrade::RecordData(image, k)),
                5);
        }
        Request(frame::BuildWriteRegister(f_, reg::kProgramEnd, 1), 8);
        Request(frame::BuildWriteRegister(f_, reg::kCpuControl, reg::kCpuReset), 8);
    }

  private:
    // Sends the frame in the buffer and collects replyLength bytes. The reply is judged by its
    // length and the exception bit alone.
    void Request(std::size_t length, std::size_t replyLength) {
        if (::write(fd_, f_, length) != static_cast<ssize_t>(length)) {
            throw std::runtime_error("plain loop: write failed");
        }
        std::size_t got = 0;
        // A terminal may hand over a reply in pieces, so reads are added up until the expected
        // length is there.
        while (got < replyLength) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, kReplyLimitMs) <= 0) {
                throw std::runtime_error("plain loop: no reply");
            }
            const ssize_t n = ::read(fd_, reply_ + got, sizeof reply_ - got);
            if (n <= 0) {
                throw std::runtime_error("plain loop: read failed");
            }
            got += static_cast<std::size_t>(n);
            // A Modbus exception reply sets the top bit of the function code, so a refused 0x06
            // comes back as 0x86, and is 5 bytes long. Without this test a refusal would be waited
            // on as an unfinished 8-byte reply until the limit ran out.
            if (got >= 5 && (reply_[1] & 0x80) != 0) {
                throw std::runtime_error("plain loop: exception reply");
            }
        }
    }

    int fd_;
    std::uint8_t f_[frame::kMaxFrame]{};
    std::uint8_t reply_[64]{};
};

// The reports the measurement waits for; the main thread sleeps until they
// come, so it takes no CPU from the link while it runs.
class UnitWatcher final : public LinkEvents {
  public:
    void Report(const LinkReport& report) override {
        TakeReport(
            report,
            [this](const report::SerialStateChanged& r) { Set([&] { open = r.status.open; }); },
            [this](const report::UpgradeUnitDone& r) {
                // Both flags change under one lock, so a waiter that sees the unit done also sees
                // its result.
                Set([&] {
                    success = r.ok;
                    done = true;
                });
            });
    }
    void WaitForOpen() {
        Wait([this] { return open; }, "link: the port did not open");
    }
    bool WaitForUnit() {
        Wait([this] { return done; }, "link: the upgrade did not end");
        return success;
    }

  private:
    template <typename F>
    void Set(F&& change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        // Notified after the lock is released, so the woken thread need not wait for it.
        changed_.notify_all();
    }
    template <typename P>
    void Wait(P&& holds, const char* what) {
        std::unique_lock lock(mutex_);
        // The condition is tested under the lock before sleeping, so a report that came before the
        // wait is not missed. The 60 s limit covers the port's opening and the whole upgrade
        // separately.
        if (!changed_.wait_for(lock, std::chrono::seconds(60), holds)) {
            throw std::runtime_error(what);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open = false;
    bool done = false;
    bool success = false;
};

// One upgrade through the link; the time from the start to the unit's report.
double LinkUpgrade(const QString& tty, const upgrade::SharedImage& image) {
    // The watcher and the steps are declared before the link that uses them, so they are destroyed
    // after it.
    UnitWatcher events;
    upgrade::UpgradeExtension steps;
    Link link(events, &steps);
    LinkSettings s;
    s.commInterface = 2;
    link.Inbox().Publish(s);
    link.Start();
    SerialSettings port;
    port.portName = tty;
    link.Inbox().RequestSerialOpen(port);
    // Opening the port stays outside the time, as it does in the plain loop, whose constructor
    // opens it before the clock starts.
    events.WaitForOpen();
    const auto start = Clock::now();
    steps.Start(image);
    const bool ok = events.WaitForUnit();
    const double seconds = Seconds(Clock::now() - start);
    // Stopped after the time is taken, so the shutdown is not measured, and before the result is
    // judged, so a failed upgrade stops the link too.
    link.Stop();
    if (!ok) {
        throw std::runtime_error("link: the upgrade failed");
    }
    return seconds;
}

// The terminal is closed on return, which leaves it free for the link's turn.
double PlainUpgradeSeconds(const QString& tty, const upgrade::FirmwareImage& image) {
    PlainUpgrade plain(tty);
    const auto start = Clock::now();
    plain.Run(image);
    return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 9;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    try {
        QTemporaryDir dir;
        const QString tty = dir.filePath(QStringLiteral("tty"));
        const SerialSim sim(tty);
        auto image = std::make_shared<upgrade::FirmwareImage>();
        image->bytes.resize(upgrade::kMaxFirmwareSize);
        for (std::size_t i = 0; i < image->bytes.size(); ++i) {
            // Multiplying by 31 alone would repeat every 256 bytes; the second term shifts the
            // pattern by one after each 4093. Byte 1 is 31, byte 9 is 279 cut to 23, and byte 4093
            // is 164 instead of 163.
            image->bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 4093);
        }
        image->fileName = QStringLiteral("bench.bin");

        struct Round {
            double plain, link, ratio;
        };
        std::vector<Round> results;
        // Alternating, so that load from elsewhere falls on both alike.
        for (int r = 0; r < rounds; ++r) {
            const double p = PlainUpgradeSeconds(tty, *image);
            const double l = LinkUpgrade(tty, image);
            // Above 1 the link was faster: 2.0 s plain against 2.5 s through the link gives 0.8.
            results.push_back({p, l, p / l});
        }
        // Whole rounds are sorted by ratio, so the three printed figures belong to the same round
        // and the ratio matches the two times. With 9 rounds the fifth is taken; an even count
        // takes the upper middle.
        std::sort(results.begin(), results.end(),
                  [](const Round& a, const Round& b) { return a.ratio < b.ratio; });
        const Round& median = results[results.size() / 2];
        std::printf("upgrade_plain_s: %.3f\n", median.plain);
        std::printf("upgrade_link_s: %.3f\n", median.link);
        std::printf("upgrade_ratio: %.3f\n", median.ratio);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "upgrade_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
