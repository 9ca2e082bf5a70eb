// The texts of the listener for what Lua programs print: its caption and
// lines name the port in use (Lua/ListenPort), and a port that cannot be
// opened is explained.
#pragma once

#include <QString>

namespace vantrel::lua {

// Ports below this need a privilege on Linux.
inline constexpr int kFirstUnprivilegedPort = 1024;

QString ListenerCaption(int port);     // "打开UDP 监听端口777"
QString ListenerOpenedLine(int port);  // "UDP 777监听端口已打开"
QString ListenerClosedLine(int port);  // "UDP 777监听端口已关闭"

// The message for a listener that could not be opened: the platform's own
// error, and for a low port the system refused, why and the two ways out.
// `program` is the executable a capability would be granted to.
QString ListenFailureMessage(int port, const QString& platformError, bool accessRefused,
                             const QString& program);

}  // namespace vantrel::lua
