// The listener for what Lua programs print: its caption and lines name the
// port in use (Lua/ListenPort), a port that cannot be opened is explained,
// and a flood of datagrams is read in bounded turns.
#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QUdpSocket;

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

// The read handler runs on the main thread, once per turn of its event loop
// while datagrams wait: a flood must not keep it there, or timers and the
// link's reports, which wait on that thread, stall. A turn shows at most
// kShownPerTurn datagrams; when more are still waiting, it drops up to
// kDroppedPerTurn of them unread and counts them, so that what is shown stays
// close to what the program prints now. What remains waits for the next turn.
inline constexpr int kShownPerTurn = 256;
inline constexpr int kDroppedPerTurn = 1024;
// A flood is over when this long has passed without a datagram dropped; its
// count is then told in one line.
inline constexpr int kFloodQuietMs = 500;

// The listener's socket as the turns see it.
class DatagramSource {
  public:
    virtual bool HasPendingDatagram() = 0;
    // The next datagram, cut to `maxSize` bytes.
    virtual QByteArray ReadDatagram(qsizetype maxSize) = 0;
    virtual void DropDatagram() = 0;

  protected:
    ~DatagramSource() = default;
};

class UdpDatagramSource final : public DatagramSource {
  public:
    explicit UdpDatagramSource(QUdpSocket& socket) : socket_(socket) {}
    bool HasPendingDatagram() override;
    QByteArray ReadDatagram(qsizetype maxSize) override;
    void DropDatagram() override;

  private:
    QUdpSocket& socket_;
};

class ListenerTurns {
  public:
    explicit ListenerTurns(int shownPerTurn = kShownPerTurn, int droppedPerTurn = kDroppedPerTurn)
        : shownPerTurn_(shownPerTurn), droppedPerTurn_(droppedPerTurn) {}

    // One turn: hands each datagram it shows to `show`, in order. True when
    // it dropped datagrams.
    bool Turn(DatagramSource& source, const std::function<void(QByteArrayView)>& show);
    // The datagrams dropped since the last call; the count starts again.
    int TakeDropped();

  private:
    int shownPerTurn_;
    int droppedPerTurn_;
    int dropped_ = 0;
};

// "UDP 777监听端口：数据来得过快，312个数据报未显示"
QString DroppedDatagramsLine(int port, int count);

}  // namespace vantrel::lua
