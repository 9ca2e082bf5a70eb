// The Lua page in the whole program over loopback UDP: a download as the
// instrument receives it (a stand-in that records the blocks), and Lua run
// on the virtual instrument with its output back through the listener.

#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUdpSocket>

#include "frame/text_codec.h"
#include "support/frames.h"
#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

// Listener ports of these tests only; the instruments take any free port. The
// simulator is told where to send Lua output before the program listens there,
// so the port is fixed: below the ephemeral range (32768-60999 here), so that no
// socket bound to port 0 elsewhere in a parallel run can hold it first.
constexpr int kSimListenPort = 31413;

using vantrel::frame::ReadU32BE;

// A UDP instrument that acknowledges writes and Lua file blocks, and keeps
// the blocks' total, offset and length.
class BlockRecorder {
  public:
    struct Block {
        std::uint32_t total, offset, length;
        bool operator==(const Block&) const = default;
    };

    BlockRecorder() {
        socket_.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] { Read(); });
    }
    quint16 Port() const { return socket_.localPort(); }
    void SetSilent() { silent_ = true; }

    std::vector<Block> blocks;
    QByteArray data;

  private:
    void Read() {
        while (socket_.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket_.receiveDatagram();
            const auto* p = reinterpret_cast<const std::uint8_t*>(d.data().constData());
            const auto n = static_cast<std::size_t>(d.data().size());
            if (silent_ || n < 8 || !vantrel::frame::CrcValid(p, n)) {
                continue;
            }
            vantrel::test::Bytes reply(p, p + n);  // a write is acknowledged by its echo
            if (p[1] == vantrel::reg::kFnLuaFile && n >= 16) {
                blocks.push_back({ReadU32BE(p + 2), ReadU32BE(p + 6), ReadU32BE(p + 10)});
                data.append(d.data().mid(14, static_cast<qsizetype>(n) - 16));
                reply = vantrel::test::WithCrc({p[0], p[1], 0});
            }
            socket_.writeDatagram(reinterpret_cast<const char*>(reply.data()),
                                  static_cast<qint64>(reply.size()), d.senderAddress(),
                                  static_cast<quint16>(d.senderPort()));
        }
    }

    QUdpSocket socket_;
    bool silent_ = false;
};

// The whole program on the network interface to 127.0.0.1:port.
struct NetworkProgram {
    explicit NetworkProgram(int port, int listenPort = 777) {
        {
            QSettings s(Ini(), QSettings::IniFormat);
            s.setValue(QStringLiteral("Main/CommInterface"), 0);
            s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
            s.setValue(QStringLiteral("Lua/ListenPort"), listenPort);
        }
        program = std::make_unique<WholeProgram>(Ini());
        program->Get<QLineEdit>("EditScanPort")->setText(QString::number(port));
    }
    QString Ini() const { return dir.filePath(QStringLiteral("app.ini")); }
    QString File(const char* name, const QByteArray& bytes) const {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }
    void Download(const QString& path) const {
        program->Get<QLineEdit>("RichEditFileName")->setText(path);
        QTest::mouseClick(program->Get<QPushButton>("Button34"), Qt::LeftButton);
    }
    QStringList Out() const {
        return program->Get<QPlainTextEdit>("MemoLuaOut")->toPlainText().split(QLatin1Char('\n'));
    }

    QTemporaryDir dir;
    std::unique_ptr<WholeProgram> program;
};

}  // namespace

class LuaProgramTest : public QObject {
    Q_OBJECT

  private slots:
    void downloadGoesOutInBlocksOfAtMost1024Bytes();
    void luaRunsOnTheSimulatorAndItsOutputArrives();
};

void LuaProgramTest::downloadGoesOutInBlocksOfAtMost1024Bytes() {
    BlockRecorder instrument;
    NetworkProgram p(instrument.Port());
    QByteArray file;
    for (int i = 0; i < 2500; ++i) {
        file += static_cast<char>('a' + i % 26);
    }
    p.Download(p.File("a.lua", file));
    QTRY_VERIFY_WITH_TIMEOUT(p.Out().contains(QStringLiteral("下载成功")), 10000);
    using Block = BlockRecorder::Block;
    QCOMPARE(instrument.blocks,
             (std::vector<Block>{{2500, 0, 1024}, {2500, 1024, 1024}, {2500, 2048, 452}}));
    QCOMPARE(instrument.data, file);

    instrument.blocks.clear();
    p.Download(p.File("empty.lua", {}));
    QTRY_COMPARE_WITH_TIMEOUT(instrument.blocks, (std::vector<Block>{{0, 0, 0}}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(p.Out().count(QStringLiteral("下载成功")), 2, 10000);

    instrument.SetSilent();
    p.Download(p.File("b.lua", file));
    QTRY_VERIFY_WITH_TIMEOUT(p.Out().contains(QStringLiteral("通信超时，下载失败")), 10000);
    QCOMPARE(p.Out().count(QStringLiteral("下载成功")), 2);
}

void LuaProgramTest::luaRunsOnTheSimulatorAndItsOutputArrives() {
    Simulator sim({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                   QStringLiteral("--lua-out-port"), QString::number(kSimListenPort)});
    const int port = sim.UdpPort();
    QVERIFY(port != 0);
    NetworkProgram p(port, kSimListenPort);
    QTest::mouseClick(p.program->Get<QCheckBox>("CheckBoxUDP777"), Qt::LeftButton);
    QCOMPARE(p.Out().last(), QStringLiteral("UDP %1监听端口已打开").arg(kSimListenPort));

    p.program->Get<QLineEdit>("EditLua1")->setText(QStringLiteral("print(\"hello\")"));
    QTest::mouseClick(p.program->Get<QPushButton>("Button8"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.Out(), QStringList{"hello"}, 10000);

    // A file of three blocks whose last line prints; its markers fill the slots.
    QByteArray file = vantrel::ToInstrumentText(
        QStringLiteral("--F02=打印,print(\"温度\" .. 25)\r\nlocal x = 6 * 7\r\n"));
    while (file.size() < 2400) {
        file += "-- padding to more than two blocks\r\n";
    }
    file += "print(\"x=\" .. x)\r\n";
    p.Download(p.File("prog.lua", file));
    // The program may print before its last block is acknowledged.
    QTRY_VERIFY_WITH_TIMEOUT(
        p.Out().contains(QStringLiteral("下载成功")) && p.Out().contains(QStringLiteral("x=42")),
        10000);
    QCOMPARE(p.program->Get<QLineEdit>("EditLuaNote2")->text(), QStringLiteral("打印"));

    QTest::mouseClick(p.program->Get<QPushButton>("Button9"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.Out(), QStringList{"温度25"}, 10000);
}

QTEST_MAIN(LuaProgramTest)
#include "lua_program_test.moc"
