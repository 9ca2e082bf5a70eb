#include "lua/lua_listener.h"

namespace vantrel::lua {

QString ListenerCaption(int port) {
    return QStringLiteral("打开UDP 监听端口%1").arg(port);
}

QString ListenerOpenedLine(int port) {
    return QStringLiteral("UDP %1监听端口已打开").arg(port);
}

QString ListenerClosedLine(int port) {
    return QStringLiteral("UDP %1监听端口已关闭").arg(port);
}

QString ListenFailureMessage(int port, const QString& platformError, bool accessRefused,
                             const QString& program) {
    QString text = QStringLiteral("UDP %1监听端口打开失败：%2").arg(port).arg(platformError);
    if (accessRefused && port < kFirstUnprivilegedPort) {
        // Linux keeps ports below 1024 for privileged programs; an ordinary
        // user meets this with the instrument's default port 777.
        text += QStringLiteral(
                    "\n\n普通用户不能监听1024以下的端口。两种办法任选其一：\n"
                    "1. 在app.ini的[Lua]段把ListenPort改为1024以上的端口（例如ListenPort=7777），"
                    "并让仪器把Lua输出发到这个端口；\n"
                    "2. 允许本程序监听低端口：sudo setcap 'cap_net_bind_service=+ep' %1")
                    .arg(program);
    }
    return text;
}

}  // namespace vantrel::lua
