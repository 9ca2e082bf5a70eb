// The transports around the instrument model: UDP (unicast and the
// broadcast addresses of its interface) and the pseudo-terminal, with the
// fault injection and request log that tests use.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "instrument.h"
#include "lua_runner.h"
#include "pseudo_terminal.h"
#include "request_framer.h"
#include "rng.h"
#include "sim_options.h"

namespace vantrel::sim {

class SimServer : public QObject {
    Q_OBJECT

  public:
    explicit SimServer(SimOptions options, QObject* parent = nullptr);
    ~SimServer() override;

    // Binds, opens the serial link and prints the ready lines.
    bool Start(QString& error);
    // Pulls the serial link's cable for --unplug-ms: the pseudo-terminal and
    // its path go away, then a new one comes back under the same path.
    // Prints "serial unplugged" and "serial plugged PATH". Ignored while
    // already unplugged or without a serial link.
    void UnplugSerial();

  private:
    void ReadDatagrams(QUdpSocket* socket);
    bool PlugSerial(QString& error);
    void ReadSerial();
    void HandleRequest(const std::uint8_t* data, std::size_t length, const Peer& from);
    void Deliver(const Response& response, const Peer& to);
    void Send(const std::uint8_t* data, std::size_t length, const Peer& to);
    void SerialWrite(const char* data, qsizetype length);
    void PumpSerial();
    void SendLuaOutput(const QByteArray& text, const Peer& to);
    void FlushLuaOutput();
    void Unplug();
    void LogRequest(const char* transport, const std::uint8_t* data, std::size_t length);
    void BindBroadcast(const QHostAddress& address);
    static void Console(const QString& line);

    SimOptions options_;
    QUdpSocket unicast_;
    std::vector<std::unique_ptr<QUdpSocket>> broadcast_;
    std::unique_ptr<Instrument> instrument_;
    std::unique_ptr<PseudoTerminal> pty_;
    std::unique_ptr<QSocketNotifier> serialReadable_;
    std::unique_ptr<QSocketNotifier> serialWritable_;
    RequestFramer framer_;
    QTimer gapTimer_;    // the serial line fell quiet: drop what is incomplete
    QTimer chunkTimer_;  // pause between the pieces of a chunked reply
    QByteArray serialOut_;
    Rng faults_;  // one draw per reply when replies are dropped
    // Its own generator, so that the replies dropped for a seed do not
    // depend on the jitter.
    Rng jitter_;
    QFile log_;
    QElapsedTimer uptime_;
    std::string logLine_;
    std::array<std::uint8_t, 65536> datagram_{};
    std::array<std::uint8_t, 4096> serialIn_{};
    // Output of the Lua thread for the main thread, handed over under our own
    // mutex: the queued call that wakes the main thread orders the two threads
    // inside Qt, where the thread sanitizer cannot see it, and the text and
    // peer it would carry may be freed on either thread.
    struct LuaOutput {
        QByteArray text;
        Peer to;
    };
    std::mutex luaOutputMutex_;
    std::vector<LuaOutput> luaOutput_;
    // Last: its thread posts output to this object, so it must stop first.
    std::unique_ptr<LuaRunner> lua_;
};

}  // namespace vantrel::sim
