/*
 * Runs the simulated instrument behind UDP sockets and an optional pseudo-terminal. Datagrams go
 * straight to HandleRequest, serial bytes first through the framer; the instrument's response then
 * passes through Deliver, which applies drops and delays, to Send, which picks the transport. Lua
 * output takes a second path: the runner's callback queues it under a mutex and the event loop
 * sends it. Start creates the instrument and the Lua runner, so it must succeed before requests
 * can be served. The serial queue and the framer are used from the event loop and have no lock.
 */
#include "sim_server.h"

#include <unistd.h>

#include <QMetaObject>
#include <QNetworkInterface>
#include <cerrno>
#include <cstdio>

namespace vantrel::sim {
namespace {

// Lua output is sent in datagrams no larger than this.
constexpr qsizetype kLuaDatagram = 1024;
// Serial output waiting for a reader; beyond this nobody is listening.
constexpr qsizetype kSerialBacklog = 64 * 1024;
// Silence after which an unfinished serial request is given up. ReadSerial restarts this time
// whenever a read leaves bytes pending.
constexpr int kSerialGapMs = 50;

QString Hex(std::span<const std::uint8_t> bytes) {
    QString s;
    for (std::uint8_t b : bytes) {
        s += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}

}  // namespace

// The fault generators are seeded from options_, as the parameter has been moved from by then;
// options_ must therefore stay declared before them. Having two generators keeps the drop
// decisions the same whether or not jitter is on.
SimServer::SimServer(SimOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      faults_(DropSeed(options_.seed)),
      jitter_(JitterSeed(options_.seed)) {
    logLine_.reserve(16 * 1024);
    gapTimer_.setSingleShot(true);
    gapTimer_.setInterval(kSerialGapMs);
    // Flush may still find whole frames behind the stale bytes, so they are handled like any other
    // serial request.
    connect(&gapTimer_, &QTimer::timeout, this, [this] {
        framer_.Flush([this](const std::uint8_t* f, std::size_t n) {
            HandleRequest(f, n, Peer{Transport::Serial, {}, 0});
        });
    });
    chunkTimer_.setSingleShot(true);
    // Qt's default coarse timers may be off by a few percent to save wakeups; the pauses here can
    // be as short as 1 ms.
    chunkTimer_.setTimerType(Qt::PreciseTimer);
    connect(&chunkTimer_, &QTimer::timeout, this, &SimServer::PumpSerial);
}

SimServer::~SimServer() {
    // The runner goes first, while the instrument whose GPIO it was given and the queue and mutex
    // its callback uses still exist, whatever the order of the members.
    lua_.reset();
}

void SimServer::Console(const QString& line) {
    const QByteArray text = line.toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    // Into a pipe, stdout is buffered in blocks; without the flush a program waiting for a "ready"
    // line might not see it.
    std::fflush(stdout);
}

// Returns false with a message in error if the UDP port, the log or the serial link can't be
// opened. A missing broadcast socket only gives a warning.
bool SimServer::Start(QString& error) {
    uptime_.start();
    if (!unicast_.bind(options_.udpAddress, options_.udpPort)) {
        error = QStringLiteral("UDP %1:%2: %3")
                    .arg(options_.udpAddress.toString())
                    .arg(options_.udpPort)
                    .arg(unicast_.errorString());
        return false;
    }
    // With port 0 the system picks one. It is stored back because the broadcast sockets, the
    // instrument's configuration and the ready line all need the real number.
    options_.udpPort = unicast_.localPort();
    connect(&unicast_, &QUdpSocket::readyRead, this, [this] { ReadDatagrams(&unicast_); });

    // A socket on one address does not see broadcasts; these do, so that
    // several simulators on 127.0.0.x answer one scan.
    if (options_.udpAddress != QHostAddress(QHostAddress::AnyIPv4)) {
        if (options_.udpAddress.isLoopback()) {
            BindBroadcast(QHostAddress(QStringLiteral("127.255.255.255")));
        } else {
            // The broadcast address depends on the subnet, so it is taken from the interface that
            // holds our address.
            for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
                for (const QNetworkAddressEntry& entry : nif.addressEntries()) {
                    if (entry.ip() == options_.udpAddress && !entry.broadcast().isNull()) {
                        BindBroadcast(entry.broadcast());
                    }
                }
            }
        }
        BindBroadcast(QHostAddress(QHostAddress::Broadcast));
    }

    if (!options_.logPath.isEmpty()) {
        log_.setFileName(options_.logPath);
        if (!log_.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = QStringLiteral("log %1: %2").arg(options_.logPath, log_.errorString());
            return false;
        }
    }

    InstrumentConfig config;
    config.mac = options_.mac;
    config.ip = options_.ip;
    config.udpPort = options_.udpPort;
    config.seed = options_.seed;
    config.statePath = options_.statePath;
    config.eraseMs = options_.eraseMs;
    config.replug = options_.replugMs > 0;
    config.exceptionRegisters = options_.exceptionRegisters;
    config.stampCaptures = options_.stampCaptures;
    config.signal = options_.signal;
    config.cpuId = options_.cpuId;
    config.flashedVersion = options_.flashedVersion;
    InstrumentHooks hooks;
    // These hooks look up lua_ when they are called, not now. It is created further down, because
    // the runner needs the instrument's GPIO, so no program may be submitted before that.
    hooks.runProgram = [this](const QByteArray& code, const Peer& from) {
        return lua_->SubmitProgram(code, from);
    };
    hooks.runCommand = [this](const QByteArray& code, const Peer& from) {
        return lua_->SubmitCommand(code, from);
    };
    hooks.console = &SimServer::Console;
    instrument_ = std::make_unique<Instrument>(std::move(config), std::move(hooks));

    LuaSandbox::Limits limits;
    limits.runTime = std::chrono::milliseconds(options_.luaTimeoutMs);
    // The callback only stores the text and posts a call; the sockets and the terminal are then
    // used from this object's own thread. If several calls are posted before the first one runs,
    // the later ones just find an empty queue.
    lua_ = std::make_unique<LuaRunner>(
        instrument_->Gpio(), limits, [this](const QByteArray& text, const Peer& to) {
            {
                const std::lock_guard lock(luaOutputMutex_);
                luaOutput_.push_back(LuaOutput{text, to});
            }
            QMetaObject::invokeMethod(this, &SimServer::FlushLuaOutput, Qt::QueuedConnection);
        });

    if (!options_.serialLink.isEmpty()) {
        pty_ = std::make_unique<PseudoTerminal>();
        if (!PlugSerial(error)) {
            return false;
        }
        if (options_.unplugAfterMs > 0) {
            QTimer::singleShot(options_.unplugAfterMs, this, &SimServer::UnplugSerial);
        }
    }

    // Printed last, when sockets, log and terminal are open, so whoever reads it can start
    // sending.
    Console(QStringLiteral("ready udp %1:%2")
                .arg(options_.udpAddress.toString())
                .arg(options_.udpPort));
    if (pty_) {
        Console(QStringLiteral("ready serial %1").arg(options_.serialLink));
    }
    return true;
}

// Used at the start and after each unplugging. The notifiers belong to one descriptor, so they are
// made anew with it.
bool SimServer::PlugSerial(QString& error) {
    if (!pty_->Open(options_.serialLink, error)) {
        return false;
    }
    serialReadable_ = std::make_unique<QSocketNotifier>(pty_->MasterFd(), QSocketNotifier::Read);
    connect(serialReadable_.get(), &QSocketNotifier::activated, this, &SimServer::ReadSerial);
    serialWritable_ = std::make_unique<QSocketNotifier>(pty_->MasterFd(), QSocketNotifier::Write);
    // A terminal with room is writable all the time and would keep firing. The notifier is enabled
    // only when a write finds the terminal full, and switched off again as soon as it fires.
    serialWritable_->setEnabled(false);
    connect(serialWritable_.get(), &QSocketNotifier::activated, this, [this] {
        serialWritable_->setEnabled(false);
        PumpSerial();
    });
    return true;
}

void SimServer::UnplugSerial() {
    // Also makes a second unplug do nothing while the link is already away.
    if (!pty_ || !pty_->IsOpen()) {
        return;
    }
    // Whatever was on the wire goes with the cable.
    serialReadable_.reset();
    // The notifiers must be gone before the descriptor they watch is closed.
    serialWritable_.reset();
    chunkTimer_.stop();
    gapTimer_.stop();
    serialOut_.clear();
    // The empty handler throws away even complete frames, so no old bytes are left to join the
    // first request after the link returns.
    framer_.Flush([](const std::uint8_t*, std::size_t) {});
    pty_->Close();
    Console(QStringLiteral("serial unplugged"));
    QTimer::singleShot(options_.unplugMs, this, [this] {
        QString error;
        if (!PlugSerial(error)) {
            std::fprintf(stderr, "vantrel-sim: serial link not back: %s\n", qPrintable(error));
            return;
        }
        Console(QStringLiteral("serial plugged %1").arg(options_.serialLink));
    });
}

// Sharing the address lets several simulators on one machine listen on the same broadcast address
// and port.
void SimServer::BindBroadcast(const QHostAddress& address) {
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(address, options_.udpPort,
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        std::fprintf(stderr, "vantrel-sim: no broadcasts on %s:%u: %s\n",
                     qPrintable(address.toString()), options_.udpPort,
                     qPrintable(socket->errorString()));
        return;
    }
    // The handler keeps the plain pointer because ownership moves into the list; the socket itself
    // stays put when the list grows.
    QUdpSocket* raw = socket.get();
    connect(raw, &QUdpSocket::readyRead, this, [this, raw] { ReadDatagrams(raw); });
    broadcast_.push_back(std::move(socket));
}

// One datagram is one request, with no framing. The loop empties the socket, as readyRead isn't
// repeated for datagrams left waiting. The buffer is reused for each one, so a request is valid
// only during HandleRequest.
void SimServer::ReadDatagrams(QUdpSocket* socket) {
    auto* buffer = reinterpret_cast<char*>(datagram_.data());
    while (socket->hasPendingDatagrams()) {
        Peer from;
        const qint64 n = socket->readDatagram(buffer, static_cast<qint64>(datagram_.size()),
                                              &from.address, &from.port);
        if (n < 0) {
            break;
        }
        HandleRequest(datagram_.data(), static_cast<std::size_t>(n), from);
    }
}

// Reads until nothing is left, which relies on the descriptor being non-blocking. If 3 bytes of an
// 8-byte request arrive, the gap timer starts; if the other 5 come 20 ms later, the request is
// handled and the timer stopped.
void SimServer::ReadSerial() {
    for (;;) {
        const ssize_t n = ::read(pty_->MasterFd(), serialIn_.data(), serialIn_.size());
        if (n > 0) {
            framer_.Push(serialIn_.data(), static_cast<std::size_t>(n),
                         [this](const std::uint8_t* f, std::size_t len) {
                             HandleRequest(f, len, Peer{Transport::Serial, {}, 0});
                         });
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    if (framer_.HasPending()) {
        gapTimer_.start();
    } else {
        gapTimer_.stop();
    }
}

void SimServer::HandleRequest(const std::uint8_t* data, std::size_t length, const Peer& from) {
    // Logged before any drop is decided, so requests whose reply is lost are in the log too.
    if (log_.isOpen()) {
        LogRequest(from.transport == Transport::Udp ? "udp" : "serial", data, length);
    }
    Deliver(instrument_->Handle(data, length, from), from);
}

void SimServer::Deliver(const Response& response, const Peer& to) {
    // The order of the tests matters: only a response with bytes takes a number from faults_, and
    // only if --drop is above 0. Changing that would shift which later replies are dropped for a
    // given seed.
    if (!response.bytes.empty() && !(options_.drop > 0.0 && faults_.Uniform() < options_.drop)) {
        int delay = options_.delayMs + response.delayMs;
        if (options_.jitterMs > 0) {
            // The + 1 makes the upper limit reachable: with --jitter 10, a draw of 25 gives 25 %
            // 11 = 3, and results run from 0 to 10.
            delay += static_cast<int>(jitter_.Next() %
                                      (static_cast<std::uint64_t>(options_.jitterMs) + 1));
        }
        if (delay > 0) {
            // The response is only borrowed for this call, so a delayed reply needs its own copy.
            const QByteArray copy(reinterpret_cast<const char*>(response.bytes.data()),
                                  static_cast<qsizetype>(response.bytes.size()));
            QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, copy, to] {
                Send(reinterpret_cast<const std::uint8_t*>(copy.constData()),
                     static_cast<std::size_t>(copy.size()), to);
            });
        } else {
            Send(response.bytes.data(), response.bytes.size(), to);
        }
    }
    // Done even if the reply was dropped.
    if (response.unplugAfter) {
        Unplug();
    }
}

void SimServer::Send(const std::uint8_t* data, std::size_t length, const Peer& to) {
    if (to.transport == Transport::Udp) {
        unicast_.writeDatagram(reinterpret_cast<const char*>(data), static_cast<qint64>(length),
                               to.address, to.port);
    } else {
        SerialWrite(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    }
}

void SimServer::SerialWrite(const char* data, qsizetype length) {
    // A message that doesn't fit is dropped whole, never cut: with 65000 bytes waiting, 500 more
    // are taken but 600 are not, as the limit is 65536.
    if (!pty_ || !pty_->IsOpen() || serialOut_.size() + length > kSerialBacklog) {
        return;
    }
    serialOut_.append(data, length);
    PumpSerial();
}

// Called for new output, when the terminal has room again and when a pause ends. With --chunk 8 a
// 20-byte reply goes out as 8, 8 and 4 bytes with two pauses, if the terminal takes each piece
// whole.
void SimServer::PumpSerial() {
    if (chunkTimer_.isActive()) {
        return;  // the next piece goes when the pause is over
    }
    while (!serialOut_.isEmpty()) {
        const qsizetype piece = options_.chunk > 0
                                    ? std::min<qsizetype>(options_.chunk, serialOut_.size())
                                    : serialOut_.size();
        const ssize_t written =
            ::write(pty_->MasterFd(), serialOut_.constData(), static_cast<std::size_t>(piece));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A full terminal keeps the queue until it is writable; any other error discards it.
            if (errno == EAGAIN) {
                serialWritable_->setEnabled(true);
            } else {
                serialOut_.clear();
            }
            return;
        }
        // A write may take less than was offered, so only what was accepted leaves the queue.
        serialOut_.remove(0, written);
        if (options_.chunk > 0 && !serialOut_.isEmpty()) {
            chunkTimer_.start(options_.chunkGapMs);
            return;
        }
    }
}

void SimServer::FlushLuaOutput() {
    std::vector<LuaOutput> pending;
    {
        const std::lock_guard lock(luaOutputMutex_);
        // Taking the whole list at once keeps the lock short; the sending below runs without it.
        pending.swap(luaOutput_);
    }
    for (const LuaOutput& out : pending) {
        SendLuaOutput(out.text, out.to);
    }
}

void SimServer::SendLuaOutput(const QByteArray& text, const Peer& to) {
    if (to.transport == Transport::Serial || options_.serialEcho) {
        SerialWrite(text.constData(), text.size());
    }
    if (to.transport != Transport::Udp) {
        return;
    }
    // 2500 bytes go out as 1024, 1024 and 452; empty text sends nothing. The datagrams go to the
    // sender's address but to the Lua output port, not to the port the request came from.
    for (qsizetype at = 0; at < text.size(); at += kLuaDatagram) {
        const qsizetype n = std::min(kLuaDatagram, text.size() - at);
        unicast_.writeDatagram(text.constData() + at, n, to.address, options_.luaOutPort);
    }
}

void SimServer::Unplug() {
    instrument_->Unplug();
    Console(QStringLiteral("unplugged"));
    QTimer::singleShot(options_.replugMs, this, [this] {
        // The CPU id is read only after Replug, because the instrument may come back as a new
        // unit.
        instrument_->Replug();
        const auto id = instrument_->CpuId();
        Console(QStringLiteral("plugged cpu %1").arg(Hex(id)));
    });
}

// Writes one line per request: milliseconds since Start, the transport and the bytes in hex, such
// as "1234 udp 01 3F". Flushing each line lets a test read the log while the simulator runs.
void SimServer::LogRequest(const char* transport, const std::uint8_t* data, std::size_t length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    logLine_ = std::to_string(uptime_.elapsed());
    logLine_ += ' ';
    logLine_ += transport;
    for (std::size_t i = 0; i < length; ++i) {
        logLine_ += ' ';
        logLine_ += kDigits[data[i] >> 4];
        logLine_ += kDigits[data[i] & 0x0F];
    }
    logLine_ += '\n';
    log_.write(logLine_.data(), static_cast<qint64>(logLine_.size()));
    log_.flush();
}

}  // namespace vantrel::sim
