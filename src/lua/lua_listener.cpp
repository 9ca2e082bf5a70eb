/*
 * Words the listener's messages and drains its waiting datagrams in bounded turns. Turn pulls from
 * a DatagramSource, which UdpDatagramSource implements over a socket, and passes what it shows to
 * a callback. What it drops adds up across turns until TakeDropped collects the sum for
 * DroppedDatagramsLine.
 */
#include "lua/lua_listener.h"

#include <utility>

#include <QCoreApplication>
#include <QUdpSocket>

#include "lua/lua_output.h"

namespace vantrel::lua {

QString ListenerCaption(int port) {
    return QCoreApplication::translate("Lua", "打开UDP 监听端口%1").arg(port);
}

QString ListenerOpenedLine(int port) {
    return QCoreApplication::translate("Lua", "UDP %1监听端口已打开").arg(port);
}

QString ListenerClosedLine(int port) {
    return QCoreApplication::translate("Lua", "UDP %1监听端口已关闭").arg(port);
}

QString ListenFailureMessage(int port, const QString& platformError, bool accessRefused,
                             const QString& program) {
    // One arg() call with two strings fills both places in a single pass, so a "%1" inside the
    // platform's error stays as it is.
    QString text = QCoreApplication::translate("Lua", "UDP %1监听端口打开失败：%2")
                       .arg(QString::number(port), platformError);
    if (accessRefused && port < kFirstUnprivilegedPort) {
        // Linux keeps ports below 1024 for privileged programs; an ordinary
        // user meets this with the instrument's default port 777.
        text += QCoreApplication::translate(
                    "Lua",
                    "\n\n普通用户不能监听1024以下的端口。两种办法任选其一：\n"
                    "1. 在app.ini的[Lua]段把ListenPort改为1024以上的端口（例如ListenPort=7777），"
                    "并让仪器把Lua输出发到这个端口；\n"
                    "2. 允许本程序监听低端口：sudo setcap 'cap_net_bind_service=+ep' %1")
                    .arg(program);
    }
    return text;
}

bool UdpDatagramSource::HasPendingDatagram() {
    return socket_.hasPendingDatagrams();
}

QByteArray UdpDatagramSource::ReadDatagram(qsizetype maxSize) {
    QByteArray bytes(maxSize, Qt::Uninitialized);
    const qint64 got = socket_.readDatagram(bytes.data(), maxSize);
    // A failed read gives -1 and becomes an empty array, the same as an empty datagram.
    bytes.truncate(got < 0 ? 0 : got);
    return bytes;
}

void UdpDatagramSource::DropDatagram() {
    // A datagram read into too small a buffer loses the rest of it.
    char first = 0;
    socket_.readDatagram(&first, 1);
}

bool ListenerTurns::Turn(DatagramSource& source, const std::function<void(QByteArrayView)>& show) {
    for (int i = 0; i < shownPerTurn_ && source.HasPendingDatagram(); ++i) {
        // The view points into a temporary that dies after this call, so the callback must copy
        // what it keeps.
        show(source.ReadDatagram(kMaxOutputDatagram));
    }
    int dropped = 0;
    // With 2000 waiting and the default limits, 256 are shown, 1024 dropped and 720 left for the
    // next turn.
    while (dropped < droppedPerTurn_ && source.HasPendingDatagram()) {
        source.DropDatagram();
        ++dropped;
    }
    dropped_ += dropped;
    return dropped > 0;
}

int ListenerTurns::TakeDropped() {
    return std::exchange(dropped_, 0);
}

QString DroppedDatagramsLine(int port, int count) {
    return QCoreApplication::translate("Lua", "UDP %1监听端口：数据来得过快，%2个数据报未显示")
        .arg(port)
        .arg(count);
}

}  // namespace vantrel::lua
