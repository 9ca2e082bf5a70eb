// lua run and lua download.
#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>

#include "commands.h"
#include "lua/lua_command.h"
#include "lua/lua_file.h"
#include "lua/lua_listener.h"
#include "lua/lua_output.h"
#include "registers/register_map.h"

namespace vantrel::cli {
namespace {

constexpr int kDefaultListenWaitMs = 1000;
constexpr int kMaxListenWaitMs = 3600 * 1000;
constexpr int kLuaBlockStepMs = 500;

// What the instrument printed, put together into lines as the Lua page shows
// them. A line's end is printed when the next line starts or the output ends.
class PrintedLines {
  public:
    void Feed(QByteArrayView datagram) {
        for (const lua::LuaOutputEdit& edit : lines_.Feed(datagram, started_)) {
            if (edit.kind == lua::LuaOutputEdit::Kind::AppendLine && started_) {
                PrintText(QStringLiteral("\n"));
            }
            PrintText(edit.text);
            started_ = true;
        }
    }
    void End() {
        if (started_) {
            PrintText(QStringLiteral("\n"));
            started_ = false;
        }
    }

  private:
    lua::LuaOutputLines lines_;
    bool started_ = false;
};

}  // namespace

int RunLuaRun(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("lua run"), args,
                        {{QStringLiteral("listen"), true}, {QStringLiteral("wait"), true}});
    a.ExpectPositional(1, 1, QStringLiteral("the Lua TEXT"));
    const quint16 listenPort = static_cast<quint16>(ParseNumber(
        a.Value(QStringLiteral("listen")).value_or(QString::number(reg::kLuaOutputPort)), 1, 65535,
        QStringLiteral("--listen"), a.Command()));
    const int waitMs = static_cast<int>(
        ParseNumber(a.Value(QStringLiteral("wait")).value_or(QString::number(kDefaultListenWaitMs)),
                    0, kMaxListenWaitMs, QStringLiteral("--wait"), a.Command()));
    const lua::LuaCommandText command = lua::PrepareLuaCommand(a.Positional()[0]);
    if (command.notGbk) {
        PrintError(QStringLiteral("Lua text refused: it holds characters GBK cannot carry"));
        return kExitFailed;
    }
    if (!command.error.isEmpty()) {
        PrintError(QStringLiteral("Lua text of %1 bytes refused: at most %2 bytes are sent")
                       .arg(command.length)
                       .arg(reg::kLuaMaxTextBytes));
        return kExitFailed;
    }
    const QByteArray& text = command.bytes;

    // Listen before sending: the output may come back at once.
    QUdpSocket listener;
    // Output comes straight from the instrument; asking the system for a
    // proxy would only start a lookup thread.
    listener.setProxy(QNetworkProxy::NoProxy);
    if (!listener.bind(QHostAddress::AnyIPv4, listenPort)) {
        PrintError(QStringLiteral("cannot listen on UDP port %1: %2")
                       .arg(listenPort)
                       .arg(listener.errorString()));
        return kExitFailed;
    }
    PrintedLines printed;
    // In bounded turns: a flood must not keep the event loop from the
    // session's deadlines.
    lua::ListenerTurns turns;
    lua::UdpDatagramSource source(listener);
    QObject::connect(&listener, &QUdpSocket::readyRead, [&] {
        turns.Turn(source, [&](QByteArrayView datagram) { printed.Feed(datagram); });
    });
    const auto endOutput = [&] {
        printed.End();
        if (const int dropped = turns.TakeDropped(); dropped > 0) {
            PrintError(QStringLiteral("%1 datagrams of output came faster than they could be "
                                      "printed and were skipped")
                           .arg(dropped));
        }
    };

    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    const auto bytes =
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                      static_cast<std::size_t>(text.size()));
    Reports& got = session.Got();
    got.exception.reset();
    if (!session.Inbox().SendLuaCommand(bytes)) {
        PrintError(QStringLiteral("the link refused the Lua command"));
        return kExitFailed;
    }
    // The instrument acknowledges 65H: without that, nothing says the
    // command ever arrived.
    const bool acknowledged =
        session.WaitUntil([&] { return got.luaAcknowledged || got.exception.has_value(); });
    if (got.exception || !acknowledged) {
        endOutput();
        return session.Fail(got.exception ? Session::End::Exception : Session::End::Deadline,
                            QStringLiteral("running the Lua command"), 0);
    }
    session.WaitFor(waitMs);
    endOutput();
    return kExitOk;
}

int RunLuaDownload(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("lua download"), args, {});
    a.ExpectPositional(1, 1, QStringLiteral("the Lua FILE"));
    const lua::LuaFile file = lua::ReadLuaFile(a.Positional()[0]);
    if (file.status != lua::LuaFileStatus::Ok) {
        PrintError(lua::LuaFileMessage(file.status));
        return kExitFailed;
    }
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    session.BeginTask(kTaskLuaDownload);
    if (!session.Inbox().QueueLuaDownload(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(file.bytes.constData()),
            static_cast<std::size_t>(file.bytes.size())))) {
        PrintError(QStringLiteral("the link refused the file (%1 bytes)").arg(file.bytes.size()));
        return kExitFailed;
    }
    const auto end = session.WaitTask();
    const QStringList& lines = session.Got().luaOut;
    if (end == Session::End::Answered) {
        for (const QString& line : lines) {
            PrintLine(line);
        }
        return kExitOk;
    }
    if (end == Session::End::NoAnswer && !lines.isEmpty()) {
        // "通信超时，下载失败": the link's own words for a block left unanswered.
        for (const QString& line : lines) {
            PrintError(line);
        }
        return kExitFailed;
    }
    return session.Fail(end, QStringLiteral("downloading the Lua file"), kLuaBlockStepMs);
}

}  // namespace vantrel::cli
