// The real vantrel-sim process over UDP and its pseudo-terminal: start and
// shutdown, real Modbus peers, bad input, Lua output, scans across several
// simulators, a firmware upgrade with replug, the fault injection, and a
// wave count played out in real time in stamped captures.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "capture.h"
#include "registers/register_map.h"
#include "rng.h"
#include "sim_process.h"
#include "support/frames.h"

namespace vantrel::sim::test {

using namespace vantrel::test;
namespace {

// Runs the line through the shell and returns stdout and stderr together, or an empty string if
// popen fails. The exit status is dropped, so callers judge by the text. The call blocks until the
// command ends, which is why the calls that talk to the simulator are prefixed with "timeout".
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) {
        return out;
    }
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) {
        out.append(buf, n);
    }
    ::pclose(p);
    return out;
}

// lstat looks at the link itself, so a link whose target has gone still counts as present, as the
// check after shutdown needs.
bool IsSymlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string Text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Datagrams until one contains `needle`, or nothing after `timeout`.
std::optional<std::string> ReceiveText(UdpPeer& peer, const std::string& needle,
                                       std::chrono::milliseconds timeout) {
    // Waits in slices of 100 ms, so a silent peer can hold the call up to one slice past the
    // timeout. Datagrams without the needle are dropped, and a needle split over two datagrams is
    // not found.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto d = peer.Receive(100ms);
        if (d && Text(*d).find(needle) != std::string::npos) {
            return Text(*d);
        }
    }
    return std::nullopt;
}

// Tests start real simulator processes and talk to them as a client would. The simulators are
// locals of the test bodies, so they are gone before dir_, which holds their links, logs and state
// files, is destroyed.
class SimProcessTest : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, which tests then ask for with UdpPort(), so
    // parallel tests do not collide. ASSERT macros cannot be used in a function that returns a
    // value, so a failed start is only recorded here and the tests repeat the check with
    // ASSERT_TRUE to stop.
    std::unique_ptr<SimProcess> Start(std::vector<std::string> args) {
        args.insert(args.begin(), {"--udp", "127.0.0.1:0"});
        auto sim = std::make_unique<SimProcess>(std::move(args));
        EXPECT_TRUE(sim->Ready());
        return sim;
    }

    TempDir dir_;
};

TEST_F(SimProcessTest, StartsReportsReadyAndEndsCleanlyOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Both rounds use the same path, so the second also shows that a new simulator can create
        // its link where the first one had its own.
        const std::string link = dir_.Path("tty");
        auto sim = Start({"--serial-link", link});
        ASSERT_TRUE(sim->Ready());
        EXPECT_EQ(sim->SerialPath(), link);
        ASSERT_TRUE(IsSymlink(link));

        UdpPeer udp;
        const auto reply = udp.Exchange(ReadRequest(0x0008, 24), sim->UdpPort());
        ASSERT_TRUE(reply);
        // A read reply is address, function, byte count, two bytes per register and two of CRC: 5
        // + 2 * 24 = 53 here, and 5 + 2 * 18 = 41 on the serial side below.
        EXPECT_EQ(reply->size(), 53U);
        PtyPeer tty(link);
        ASSERT_TRUE(tty.IsOpen());
        EXPECT_EQ(tty.Exchange(ReadRequest(0x0040, 18), 41).size(), 41U);

        EXPECT_EQ(sim->Stop(signal), 0);
        EXPECT_FALSE(IsSymlink(link));
    }
}

TEST_F(SimProcessTest, RealModbusPeersInteroperate) {
    if (::access("/usr/bin/mbpoll", X_OK) != 0) {
        GTEST_SKIP() << "mbpoll is not installed (scripts/setup.sh installs it)";
    }
    // Importing the module in the configured Python tells more than looking for a file: a broken
    // installation skips the test and shows its own error text.
    const std::string probe =
        RunCommand(std::string(VANTREL_PYTHON) + " -c 'import pymodbus.client; print(\"ok\")'");
    if (probe.find("ok") == std::string::npos) {
        GTEST_SKIP() << "pymodbus is not usable: " << probe;
    }
    const std::string link = dir_.Path("tty");
    auto sim = Start({"--serial-link", link});
    ASSERT_TRUE(sim->Ready());

    // Holding registers (-t 4) of unit 1, addressed from zero (-0) and polled once (-1); without
    // -1 mbpoll would go on polling until the timeout ends it.
    const std::string mbpoll = "timeout 20 mbpoll -m rtu -a 1 -b 115200 -P none -t 4 -0 -1 ";
    auto readBlock = [&] {
        const std::string out = RunCommand(mbpoll + "-r 8 -c 24 " + link);
        std::map<int, long> values;
        // Picks the address and value out of lines such as "[8]: 0". The raw text is returned as
        // well, so that a failed parse can show what mbpoll said.
        const std::regex line(R"(\[(\d+)\]:\s+(-?\d+))");
        for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
            values[std::stoi((*it)[1])] = std::stol((*it)[2]);
        }
        return std::make_pair(values, out);
    };
    const auto [before, beforeText] = readBlock();
    ASSERT_EQ(before.size(), 24U) << beforeText;
    EXPECT_EQ(before.begin()->first, 8);
    EXPECT_EQ(before.rbegin()->first, 31);
    EXPECT_EQ(before.at(8), 0);  // GPIO X row

    // The trailing 1 is the value to write; register 320 is 0x0140.
    const std::string written = RunCommand(mbpoll + "-r 320 " + link + " 1");
    EXPECT_NE(written.find("Written 1 references"), std::string::npos) << written;

    // The second, independent client reads the same block over UDP and sees
    // the check box that mbpoll set over the serial link.
    const std::string script =
        "import sys\n"
        "from pymodbus.client import ModbusUdpClient\n"
        "from pymodbus.transaction import ModbusRtuFramer\n"
        "c = ModbusUdpClient('127.0.0.1', port=int(sys.argv[1]), framer=ModbusRtuFramer, "
        "timeout=3, retries=3)\n"
        "c.connect()\n"
        "r = c.read_holding_registers(8, 24, slave=1)\n"
        "print('registers', *r.registers)\n";
    const std::string path = dir_.Path("client.py");
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python opens it.
    std::ofstream(path) << script;
    const std::string out = RunCommand("timeout 30 " + std::string(VANTREL_PYTHON) + " " + path +
                                       " " + std::to_string(sim->UdpPort()));
    const std::size_t at = out.find("registers ");
    ASSERT_NE(at, std::string::npos) << out;
    // Skips the ten characters of "registers "; reading numbers stops at the first word that is
    // not one.
    std::istringstream words(out.substr(at + 10));
    std::vector<long> regs;
    for (long v; words >> v;) {
        regs.push_back(v);
    }
    ASSERT_EQ(regs.size(), 24U) << out;
    // The block starts at register 8, so index 0 is register 8 and index 2 is register 10.
    EXPECT_EQ(regs[0], 1);  // D0 of the X row
    EXPECT_EQ(regs[2], 0);  // Y row

    // The serial client sees the changed X row too: both transports work on the same registers.
    const auto after = readBlock().first;
    ASSERT_EQ(after.size(), 24U);
    EXPECT_EQ(after.at(8), 1);
}

TEST_F(SimProcessTest, BadInputOverBothTransportsIsIgnoredOrRefused) {
    const std::string link = dir_.Path("tty");
    auto sim = Start({"--serial-link", link});
    ASSERT_TRUE(sim->Ready());
    // A fixed seed makes the noise the same in each run, so a failure can be repeated.
    Rng rng(99);
    auto noise = [&](std::size_t n) {
        Bytes b(n);
        for (auto& x : b) {
            x = static_cast<std::uint8_t>(rng.Next());
        }
        return b;
    };
    const Bytes good = ReadRequest(0x0008, 24);
    Bytes badCrc = good;
    // The request is 8 bytes long with its CRC in bytes 6 and 7, so this spoils the checksum alone
    // and leaves the request itself intact.
    badCrc[6] ^= 0x55;
    const Bytes truncated(good.begin(), good.begin() + 5);

    // In batches, each followed by a good request: a flood beyond the socket
    // buffer would lose datagrams on any busy machine, the good one too.
    UdpPeer udp;
    for (int batch = 0; batch < 15; ++batch) {
        SCOPED_TRACE(batch);
        for (int i = 0; i < 20; ++i) {
            Bytes junk = noise(1 + rng.Next() % 600);
            if (i % 3 == 0) {
                // With the unit's address and a valid CRC the junk gets past the frame check and
                // reaches the handling of function codes and lengths.
                junk[0] = 0x01;
                junk = WithCrc(junk);  // well-formed frames of nonsense: exceptions at most
            }
            udp.SendTo(junk, sim->UdpPort());
        }
        udp.SendTo(truncated, sim->UdpPort());
        udp.SendTo(badCrc, sim->UdpPort());
        udp.SendTo(good, sim->UdpPort());
        bool answered = false;
        while (!answered) {
            const auto reply = udp.Receive(3s);
            ASSERT_TRUE(reply) << "no answer to the good request";
            // Replies to the noise may come first, so read on until the one for 24 registers: 53
            // bytes with a byte count of 0x30, which is 48. An exception reply has 5 bytes:
            // address, function, code and CRC.
            answered = reply->size() == 53 && (*reply)[2] == 0x30;
            EXPECT_TRUE(answered || reply->size() == 5) << "only exception replies to noise";
        }
    }

    PtyPeer tty(link);
    ASSERT_TRUE(tty.IsOpen());
    // The last piece is a cut-off request, so the good one follows directly behind an unfinished
    // frame, the hardest place to find its start.
    for (const Bytes& junk : {noise(3000), truncated, badCrc, noise(17), truncated}) {
        tty.Write(junk);
    }
    tty.Write(good);
    // Whatever the noise got as exceptions comes first; the good request is
    // answered at the latest once the line has been quiet for a moment.
    const Bytes stream = tty.Read(8192, 500ms);
    const Bytes head{0x01, 0x03, 0x30};
    const auto at = std::search(stream.begin(), stream.end(), head.begin(), head.end());
    ASSERT_NE(at, stream.end());
    // The CRC check reads 53 bytes from the match, so that many must be left in the buffer first.
    ASSERT_GE(stream.end() - at, 53);
    EXPECT_TRUE(frame::CrcValid(&*at, 53));

    // And the line is clean again afterwards.
    tty.Drain();
    EXPECT_EQ(tty.Exchange(ReadRequest(0x0040, 18), 41).size(), 41U);
    const auto udpReply = udp.Exchange(ReadRequest(0xFF00, 21), sim->UdpPort());
    ASSERT_TRUE(udpReply);
    EXPECT_EQ(udpReply->size(), 47U);
    EXPECT_TRUE(sim->Running());
}

TEST_F(SimProcessTest, LuaOutputReachesTheListenerAndScriptsStayInTheirBox) {
    UdpPeer listener;
    const std::string link = dir_.Path("tty");
    // The 300 ms limit keeps the endless loop below short; --serial-echo copies the output of
    // commands sent over UDP to the serial link.
    auto sim = Start({"--lua-out-port", std::to_string(listener.Port()), "--lua-timeout-ms", "300",
                      "--serial-link", link, "--serial-echo"});
    ASSERT_TRUE(sim->Ready());
    PtyPeer tty(link);
    ASSERT_TRUE(tty.IsOpen());
    UdpPeer udp;
    // The acknowledgement says that the command was taken, not that it worked: the endless loop
    // and the failing scripts below get the same reply. Their outcome shows only in the text sent
    // to the listener.
    auto command = [&](const std::string& text) {
        const auto ack = udp.Exchange(LuaCommand(text), sim->UdpPort());
        ASSERT_TRUE(ack);
        EXPECT_EQ(*ack, WithCrc({0x01, 0x65, 0x00}));
    };

    command("print('hello', 1 + 2)");
    std::string from;
    const auto hello = listener.Receive(3s, &from);
    ASSERT_TRUE(hello);
    EXPECT_EQ(Text(*hello), "hello\t3\r\n");
    EXPECT_EQ(from, "127.0.0.1");
    // With --serial-echo the same text goes out on the serial link as well.
    EXPECT_EQ(Text(tty.Read(9, 3s)), "hello\t3\r\n");

    const auto start = std::chrono::steady_clock::now();
    command("while true do end");
    const auto stopped = ReceiveText(listener, "Lua error:", 5s);
    ASSERT_TRUE(stopped);
    EXPECT_NE(stopped->find("limit"), std::string::npos) << *stopped;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    // The simulator answered Modbus all the while, and still does.
    const auto read = udp.Exchange(ReadRequest(0x0008, 24), sim->UdpPort());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 53U);

    const std::string victim = dir_.Path("victim");
    std::ofstream(victim) << "keep me";
    // Opening with 'w' would empty the file and os.remove would delete it, so the intact content
    // checked below rules out both.
    command("local f = io.open('" + victim + "', 'w') f:write('x') f:close()");
    const auto noFile = ReceiveText(listener, "Lua error:", 3s);
    ASSERT_TRUE(noFile);
    EXPECT_NE(noFile->find("'io'"), std::string::npos) << *noFile;
    command("os.remove('" + victim + "')");
    EXPECT_TRUE(ReceiveText(listener, "Lua error:", 3s));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");

    // A downloaded program, then a command that calls it.
    const std::string program = "function twice(x) printf('twice %d\\r\\n', 2 * x) end";
    const auto* p = reinterpret_cast<const std::uint8_t*>(program.data());
    // The program fits into a single block, so its total size and the size of the data sent are
    // the same.
    const auto ack = udp.Exchange(
        FileBlock(static_cast<std::uint32_t>(program.size()), 0, std::span(p, program.size())),
        sim->UdpPort());
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, WithCrc({0x01, 0x64, 0x00}));
    command("twice(21)");
    EXPECT_TRUE(ReceiveText(listener, "twice 42\r\n", 3s));

    // Over the serial link the output is text on the same line.
    tty.Drain();
    tty.Write(LuaCommand("print('on the wire')"));
    // The 5 bytes of the acknowledgement come first, then 11 characters and CR LF, 13 bytes of
    // output.
    const Bytes echo = tty.Read(5 + 13, 3s);
    EXPECT_EQ(Text(echo), Text(WithCrc({0x01, 0x65, 0x00})) + "on the wire\r\n");
}

TEST_F(SimProcessTest, OneScanFindsEverySimulatorOnTheLoopbackNet) {
    // Below the range the system picks ports from, so that no parallel
    // test's simulator listens for broadcasts on it.
    const std::uint16_t port = 23121;
    // Both simulators need the same port for one broadcast to reach them, so they differ in their
    // loopback address. They are built directly because Start would put its own --udp option in
    // front.
    SimProcess second({"--udp", "127.0.0.2:" + std::to_string(port)});
    SimProcess third({"--udp", "127.0.0.3:" + std::to_string(port)});
    ASSERT_TRUE(second.Ready());
    ASSERT_TRUE(third.Ready());

    UdpPeer client;
    client.SendTo(BroadcastRead(frame::kAllDevices, 0xFF00, 21), port, "127.255.255.255");
    std::set<std::string> senders;
    // The two answers may arrive in either order, so they are collected in a set and each is
    // checked against its own sender.
    for (int i = 0; i < 2; ++i) {
        std::string from;
        const auto reply = client.Receive(3s, &from);
        ASSERT_TRUE(reply) << "only " << senders.size() << " answers";
        // A broadcast reply puts the 6-byte MAC before a normal read reply: 6 + 5 + 2 * 21 = 53.
        // The last byte of the MAC equals the last part of the IP address, which ties an answer to
        // its simulator.
        ASSERT_EQ(reply->size(), 53U);
        const std::uint8_t last = (*reply)[5];
        EXPECT_EQ(Bytes(reply->begin(), reply->begin() + 5), (Bytes{0x02, 0x56, 0x54, 0x00, 0x00}));
        EXPECT_EQ(from, "127.0.0." + std::to_string(last));
        const Bytes record(reply->begin() + 6, reply->end());
        EXPECT_TRUE(frame::CrcValid(record.data(), record.size()));
        // After the 3 header bytes, offset 22 is the twelfth register of the block, 0xFF0B; the
        // address fills it and the next one.
        EXPECT_EQ(Bytes(record.begin() + 3 + 22, record.begin() + 3 + 26),
                  (Bytes{127, 0, 0, last}));
        senders.insert(from);
    }
    EXPECT_EQ(senders, (std::set<std::string>{"127.0.0.2", "127.0.0.3"}));

    // The network write goes to one MAC; only that unit answers and changes.
    const std::uint16_t params[10] = {0x7F00, 0x0002, 0xFF00, 0x0000, 0x7F00,
                                      0x0001, 31999,  0x7F00, 0x0001, 777};
    client.SendTo(BroadcastWrite({0x02, 0x56, 0x54, 0x00, 0x00, 0x03}, reg::kNetworkParams, params),
                  port, "127.255.255.255");
    std::string from;
    const auto ack = client.Receive(3s, &from);
    ASSERT_TRUE(ack);
    EXPECT_EQ(from, "127.0.0.3");
    // The MAC of 6 bytes and the 8-byte reply to a block write.
    EXPECT_EQ(ack->size(), 14U);
    // Silence here shows that the other simulator, which received the same broadcast, did not
    // answer.
    EXPECT_FALSE(client.Receive(300ms));
    // Still sent to the old address and port: the new settings can be read back, but the running
    // simulator goes on listening where it was started.
    client.SendTo(ReadRequest(0xFF11, 1), port, "127.0.0.3");
    const auto portWord = client.Receive(3s);
    ASSERT_TRUE(portWord);
    EXPECT_EQ(WordAt(*portWord, 0), 31999);
}

TEST_F(SimProcessTest, FirmwareUpgradeOverThePtyThenANewUnit) {
    const std::string link = dir_.Path("tty");
    // The short erase time is still long enough to measure, and a second unplugged leaves time to
    // probe the silent line before the new unit appears.
    auto sim = Start({"--serial-link", link, "--erase-ms", "40", "--replug-ms", "1000"});
    ASSERT_TRUE(sim->Ready());
    PtyPeer tty(link);
    ASSERT_TRUE(tty.IsOpen());
    // A single-register write is answered with a copy of the request, 8 bytes.
    auto expectEcho = [&](const Bytes& request) { EXPECT_EQ(tty.Exchange(request, 8), request); };

    const Bytes cpuBefore = tty.Exchange(ReadRequest(0xFF00, 6), 17);
    ASSERT_EQ(cpuBefore.size(), 17U);
    expectEcho(WriteRequest(reg::kCpuControl, reg::kCpuEnterBoot));

    // The size is no multiple of 512, so the last record is a short one: 136 * 512 = 69632 leaves
    // 368 bytes.
    QByteArray image(70000, '\0');
    for (int i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    }
    const Bytes info =
        tty.Exchange(WriteBlock(reg::kFirmwareInfo, {0, 0x0802, 0, 1, 70000 - 65536}), 8);
    ASSERT_EQ(info.size(), 8U);
    EXPECT_EQ(info[1], 0x10);

    const auto erasing = std::chrono::steady_clock::now();
    expectEcho(WriteRequest(reg::kEraseSector, 0));
    // The echo is held back until the erase is over, so a client that waits for it does not send
    // data too early.
    EXPECT_GE(std::chrono::steady_clock::now() - erasing, 40ms);

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.constData());
    // Records 0 to 136, the last one included. An image of an exact multiple of 512 would make
    // this loop end with an empty record.
    for (int k = 0; k <= 70000 / 512; ++k) {
        const std::size_t n = k == 70000 / 512 ? 70000 % 512 : 512;
        ASSERT_EQ(tty.Exchange(
                      FileRecord(static_cast<std::uint16_t>(k), std::span(bytes + 512 * k, n)), 5),
                  WithCrc({0x01, 0x15, 0x00}))
            << "record " << k;
    }
    expectEcho(WriteRequest(reg::kProgramEnd, 1));
    const QByteArray hash = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
    // Comparing hashes shows that the simulator put all records together in order and without
    // padding the short one.
    EXPECT_EQ(sim->WaitForLine("firmware "), "firmware 70000 bytes sha256 " + hash.toStdString());

    expectEcho(WriteRequest(reg::kCpuControl, reg::kCpuReset));
    EXPECT_TRUE(sim->WaitForLine("unplugged"));
    // The link path is still open while the unit is unplugged, but nobody answers on it.
    EXPECT_TRUE(tty.Exchange(ReadRequest(reg::kPresenceProbe, 1), 7, 100ms).empty());
    const auto plugged = sim->WaitForLine("plugged cpu ");
    ASSERT_TRUE(plugged);
    tty.Drain();
    const Bytes cpuAfter = tty.Exchange(ReadRequest(0xFF00, 6), 17);
    ASSERT_EQ(cpuAfter.size(), 17U);
    // A different CPU id is how a client can tell the new unit from the one it upgraded.
    EXPECT_NE(cpuAfter, cpuBefore);
    std::string hex;
    // Bytes 3 to 14 are the 12 data bytes of the six registers, between the header and the CRC.
    for (int i = 3; i < 15; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", cpuAfter[i]);
        hex += two;
    }
    EXPECT_EQ(*plugged, "plugged cpu " + hex);
    EXPECT_EQ(WordAt(tty.Exchange(ReadRequest(reg::kPresenceProbe, 1), 7), 0), 1);
}

TEST_F(SimProcessTest, DroppedAndDelayedReplies) {
    UdpPeer udp;
    {
        auto sim = Start({"--drop", "1"});
        ASSERT_TRUE(sim->Ready());
        EXPECT_FALSE(udp.Exchange(ReadRequest(0x0008, 24), sim->UdpPort(), 300ms));
    }
    {
        auto sim = Start({"--drop", "0.5", "--seed", "3"});
        ASSERT_TRUE(sim->Ready());
        // Sixty distinct writes (the clock's seconds), then count the echoes.
        std::set<Bytes> sent;
        for (std::uint16_t s = 0; s < 60; ++s) {
            // The seconds value makes each request unique, and the echo repeats it, so a set
            // counts the answered requests.
            sent.insert(WriteRequest(reg::kClock + 5, s));
            udp.SendTo(WriteRequest(reg::kClock + 5, s), sim->UdpPort());
            // A small gap keeps the requests from filling the socket buffer, where lost datagrams
            // would look like injected drops.
            std::this_thread::sleep_for(1ms);
        }
        std::set<Bytes> echoed;
        // Half a second without a datagram ends the count.
        while (const auto reply = udp.Receive(500ms)) {
            EXPECT_TRUE(sent.count(*reply)) << "not an echo";
            echoed.insert(*reply);
        }
        // About 30 of 60 echoes are expected; the wide band separates random dropping from
        // dropping nothing or everything without resting on one exact sequence.
        EXPECT_GT(echoed.size(), 10U);
        EXPECT_LT(echoed.size(), 50U);
    }
    {
        auto sim = Start({"--delay", "150"});
        ASSERT_TRUE(sim->Ready());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(udp.Exchange(ReadRequest(0x0008, 24), sim->UdpPort(), 3s));
        EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    }
    {
        // Each reply waits the delay plus its own share of the jitter.
        auto sim = Start({"--delay", "20", "--jitter", "100", "--seed", "5"});
        ASSERT_TRUE(sim->Ready());
        auto shortest = std::chrono::steady_clock::duration::max();
        auto longest = std::chrono::steady_clock::duration::zero();
        // One request at a time, so each measured time holds a single delay and no waiting behind
        // another reply.
        for (int i = 0; i < 12; ++i) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(udp.Exchange(ReadRequest(0x0008, 24), sim->UdpPort(), 3s));
            const auto took = std::chrono::steady_clock::now() - start;
            shortest = std::min(shortest, took);
            longest = std::max(longest, took);
        }
        EXPECT_GE(shortest, 20ms);
        // Twelve draws from 0..100 all within 10 ms of each other: no jitter.
        EXPECT_GE(longest - shortest, 10ms);
    }
}

TEST_F(SimProcessTest, ChunkedSerialRepliesArriveInSeveralReads) {
    const std::string link = dir_.Path("tty");
    auto sim = Start({"--serial-link", link, "--chunk", "64", "--chunk-gap-ms", "20"});
    ASSERT_TRUE(sim->Ready());
    PtyPeer tty(link);
    ASSERT_TRUE(tty.IsOpen());
    for (std::uint16_t block : {std::uint16_t{0x2000}, std::uint16_t{0x4003}}) {
        tty.Write(ReadRequest(block, 512));
        int reads = 0;
        // 512 registers give 5 + 1024 = 1029 bytes: sixteen pieces of 64 and one of 5.
        const Bytes reply = tty.Read(1029, 1s, &reads);
        ASSERT_EQ(reply.size(), 1029U);
        EXPECT_TRUE(frame::CrcValid(reply.data(), reply.size()));
        // Only 8 reads are asked for, since a slow reader can find several pieces waiting and take
        // them in one go.
        EXPECT_GE(reads, 8);  // 17 pieces of at most 64 bytes
    }
}

TEST_F(SimProcessTest, InjectedExceptionsAndTheRequestLog) {
    const std::string link = dir_.Path("tty");
    const std::string log = dir_.Path("requests.log");
    auto sim = Start({"--serial-link", link, "--exception", "0x0140", "--log", log});
    ASSERT_TRUE(sim->Ready());
    UdpPeer udp;
    const auto refused = udp.Exchange(WriteRequest(0x0140, 1), sim->UdpPort());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(IsException(*refused, 0x06, 4));
    // The next register is accepted, so the exception applies to the chosen address and not to
    // writes in general.
    EXPECT_TRUE(udp.Exchange(WriteRequest(0x0141, 1), sim->UdpPort()));
    PtyPeer tty(link);
    ASSERT_TRUE(tty.IsOpen());
    EXPECT_EQ(tty.Exchange(ReadRequest(0x0008, 24), 53).size(), 53U);
    // The log is read only after the process has ended, when nothing more can be added to it.
    ASSERT_EQ(sim->Stop(SIGTERM), 0);

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // One line for each request in the order sent, the refused one included; replies are not
    // logged.
    ASSERT_EQ(lines.size(), 3U);
    // A number, the transport, then the bytes of the request in hex with the CRC, as the last
    // check below shows.
    const std::regex form(R"(\d+ (udp|serial)( [0-9A-F]{2})+)");
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    }
    EXPECT_NE(lines[0].find(" udp 01 06 01 40 00 01 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[2].find(" serial 01 03 00 08 00 18 C4 02"), std::string::npos) << lines[2];
}

TEST_F(SimProcessTest, AWaveCountPlaysOutInRealTimeInStampedCaptures) {
    auto sim = Start({"--stamp-captures"});
    ASSERT_TRUE(sim->Ready());
    UdpPeer udp;
    // ASSERT leaves only this lambda, not the test. An exception reply has the top bit set in its
    // function code, so comparing that byte catches a refused write.
    auto write = [&](const Bytes& request) {
        const auto reply = udp.Exchange(request, sim->UdpPort());
        ASSERT_TRUE(reply);
        ASSERT_EQ((*reply)[1], request[1]);
    };
    // 100 Hz, 1024 samples: 10.24 s of CH1, taken at once, from the moment of
    // the request; the trigger level is above the wave.
    write(WriteRequest(reg::kSampleRate, 0));
    write(WriteRequest(reg::kTriggerLevel, 0xFFFF));
    // Three periods of 1 Hz: the burst ends 3 s after the start, and a
    // capture that begins within the first half period sees all three
    // falling edges.
    write(WriteBlock(reg::kGeneratorBlock,
                     {1, 1, static_cast<std::uint16_t>(-2000), 2000, 0, 1, 50, 0, 3, 1}));
    std::optional<std::uint8_t> previous;
    // The first capture starts with the burst and is used to count waves; the second begins later,
    // so only its stamp and its quiet end are checked.
    for (int capture = 0; capture < 2; ++capture) {
        SCOPED_TRACE(capture);
        write(WriteRequest(reg::kCaptureTrigger, 1));
        std::vector<float> ch1;
        std::set<std::uint8_t> stamps;
        for (std::uint16_t base : {reg::kWaveCh1, reg::kWaveCh2}) {
            // Four blocks of 512 registers hold 256 floats each, two registers per value, which
            // gives the 1024 samples of a channel.
            for (int block = 0; block < 4; ++block) {
                const auto reply = udp.Exchange(
                    ReadRequest(static_cast<std::uint16_t>(base + block), 512), sim->UdpPort());
                ASSERT_TRUE(reply);
                ASSERT_EQ(reply->size(), 1029U);
                for (int i = 0; i < 256; ++i) {
                    const float v = FloatAt(*reply, 2 * i);
                    stamps.insert(CaptureEngine::StampOf(v));
                    if (base == reg::kWaveCh1) {
                        ch1.push_back(v);
                    }
                }
            }
        }
        // Every sample of both channels comes from this one capture.
        ASSERT_EQ(stamps.size(), 1U);
        // previous is empty in the first round and so differs from any stamp; in the second round
        // a repeated stamp would mean that the old capture was read again.
        EXPECT_NE(previous, *stamps.begin());
        previous = *stamps.begin();
        if (capture == 0) {
            int falling = 0;
            // Two thresholds with a gap between them: an edge counts only after the wave was above
            // 0.5 and falls below -0.5, so noise around zero cannot count one crossing twice.
            bool high = ch1[0] > 0.5F;
            for (std::size_t i = 0; i < 300; ++i) {
                if (high && ch1[i] < -0.5F) {
                    ++falling;
                    high = false;
                } else if (!high && ch1[i] > 0.5F) {
                    high = true;
                }
            }
            EXPECT_EQ(falling, 3);
        }
        // After the burst (3 s = 300 samples) CH1 stays at the level the
        // sine ended on.
        const auto [low, high] = std::minmax_element(ch1.begin() + 310, ch1.end());
        EXPECT_NEAR(*low, 0.0, 0.15);
        EXPECT_NEAR(*high, 0.0, 0.15);
    }
}

TEST_F(SimProcessTest, StateFileKeepsTheCalibrationAcrossARestart) {
    const std::string state = dir_.Path("state");
    UdpPeer udp;
    // Declared outside the block so that the values read from the first simulator outlive it.
    Bytes table;
    {
        auto sim = Start({"--state", state});
        ASSERT_TRUE(sim->Ready());
        const auto ack = udp.Exchange(
            WriteBlock(reg::kCalibDac20mA, {300, 1700, 800, 4450, 2500, 13800, 3500, 19300}),
            sim->UdpPort());
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->size(), 8U);
        table =
            udp.Exchange(ReadRequest(reg::kCalibTable, reg::kCalibCount), sim->UdpPort()).value();
        // 469 bytes are 5 of framing and 464 of data, so the table has 232 registers.
        ASSERT_EQ(table.size(), 469U);
    }
    auto sim = Start({"--state", state});
    ASSERT_TRUE(sim->Ready());
    // The whole table is compared, not just the eight words written, and a missing reply fails
    // too, since an empty optional never equals a value.
    EXPECT_EQ(udp.Exchange(ReadRequest(reg::kCalibTable, reg::kCalibCount), sim->UdpPort()), table);
}

}  // namespace
}  // namespace vantrel::sim::test
