// The texts the command line prints and the file rules it applies, as the
// core gives them to every client.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "calib/calib_readout.h"
#include "discovery/scan_list.h"
#include "lua/lua_file.h"
#include "outputs/clock_write.h"

namespace vantrel {
namespace {

calib::CalibGroup Group(float base) {
    return {base, base + 0.5f, base + 1.0f, base + 1.25f};
}

// Each group gets a base of its own, so a printed line reveals which field and row it was taken
// from. Fields added to the block later need a free base here and shift the fixed indexes checked
// below.
TEST(CalibReadout, PrintsThirtyEightLinesInTheWindowsOrder) {
    calib::CalibBlock b;
    for (int r = 0; r < 8; ++r) {
        b.ch1[r] = Group(1000.0f + static_cast<float>(r));
        b.ch2[r] = Group(2000.0f + static_cast<float>(r));
    }
    b.loadVolt = Group(3000);
    b.loadCurr1 = {Group(3100), Group(3200)};
    b.loadCurr2 = {Group(3300), Group(3400)};
    b.tvccVolt = Group(3500);
    b.tvccCurr = {Group(3600), Group(3700)};
    b.tvccSet = {127, 4.75f, 10, 1.5f};
    // Mixes signs with both ends of the signed 16-bit range. -32768 fills its six-character
    // column, so no blank is left after the comma before it.
    b.dac10V = {1, -1, 2, -2, 4095, 32767, -32768, 0};
    b.dac20mA = {10, 20, 30, 40, 50, 60, 70, 80};
    b.ntcRes = {Group(-1.0f), Group(-2.0f)};

    const QStringList lines = calib::CalibReadout(b);
    ASSERT_EQ(lines.size(), 38);
    const QStringList expected = {
        QStringLiteral("-----------------------------------"),
        QStringLiteral("读校准参数成功"),
        QStringLiteral("                x1(adc)      y1(模拟量)   x2(adc)      y2(模拟量)"),
        QStringLiteral("CH1_R1    =     1000.000,    1000.500,    1001.000,    1001.250"),
    };
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
    EXPECT_EQ(lines[10],
              QStringLiteral("CH1_R8    =     1007.000,    1007.500,    1008.000,    1008.250"));
    EXPECT_EQ(lines[12],
              QStringLiteral("CH2_R1    =     2000.000,    2000.500,    2001.000,    2001.250"));
    EXPECT_EQ(lines[21],
              QStringLiteral("LoadVolt  =     3000.000,    3000.500,    3001.000,    3001.250"));
    EXPECT_EQ(lines[22],
              QStringLiteral("LoadCurr1 =     3100.000,    3100.500,    3101.000,    3101.250"));
    // The second group of a pair is a line of its own. Here its name and equals sign are both
    // blank, while the second TVCCCurr line keeps the equals sign.
    EXPECT_EQ(lines[23],
              QStringLiteral("                3200.000,    3200.500,    3201.000,    3201.250"));
    EXPECT_EQ(lines[24].left(12), QStringLiteral("LoadCurr2 = "));
    EXPECT_EQ(lines[26].left(12), QStringLiteral("TVCCVolt  = "));
    EXPECT_EQ(lines[27].left(12), QStringLiteral("TVCCCurr  = "));
    EXPECT_EQ(lines[28],
              QStringLiteral("          =     3700.000,    3700.500,    3701.000,    3701.250"));
    EXPECT_EQ(lines[30],
              QStringLiteral("TVCCSet   =      127.000,       4.750,      10.000,       1.500"));
    // The DAC words are signed, eight on one line.
    EXPECT_EQ(lines[32],
              QStringLiteral("Dac10V  =      1,    -1,     2,    -2,  4095, 32767,-32768,     0"));
    EXPECT_EQ(lines[33],
              QStringLiteral("Dac20mA =     10,    20,    30,    40,    50,    60,    70,    80"));
    EXPECT_EQ(lines[35],
              QStringLiteral("NtcRes    =       -1.000,      -0.500,       0.000,       0.250"));
    EXPECT_EQ(lines[36],
              QStringLiteral("                  -2.000,      -1.500,      -1.000,      -0.750"));
    // The empty lines separate the blocks and count towards the 38; the last one closes the
    // readout.
    for (const int empty : {11, 20, 29, 31, 34, 37}) {
        EXPECT_TRUE(lines[empty].isEmpty()) << "line " << empty;
    }
}

// Sample device shared by both ScanList tests. Its values have leading zeros and high bytes, so
// lost padding or a sign error changes the text.
discovery::DeviceRecord Record() {
    discovery::DeviceRecord r;
    r.cpuId = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x00, 0x10, 0xFE, 0xFF};
    r.hardwareVersion = 0x0100;
    r.softwareVersion = 0x1A2B;
    r.mac = {0x02, 0x56, 0x54, 0x0A, 0xBC, 0xFF};
    r.ip = {192, 168, 1, 211};
    r.netmask = {255, 255, 255, 0};
    r.gateway = {192, 168, 1, 1};
    r.port = 0xFFFF;
    r.systemIp = {10, 0, 0, 9};
    r.systemPort = 30011;
    return r;
}

TEST(ScanList, LineHasNoBlankAfterItsCommas) {
    EXPECT_EQ(discovery::ScanListLine(Record()),
              QStringLiteral("MAC = 02-56-54-0A-BC-FF,IP = 192.168.1.211,HardVer = 0100,"
                             "SoftVer = 1A2B"));
    // Unlike the list line, the time prefix does end in a comma and a blank, and its hour is
    // padded to two digits.
    EXPECT_EQ(discovery::ScanTimePrefix(QTime(9, 5, 3)), QStringLiteral("09:05:03, "));
}

TEST(ScanList, DetailTextsShowPortsUnsigned) {
    const discovery::DeviceDetails d = discovery::DeviceDetailTexts(Record());
    // The twelve id bytes print in stored order, two to a group, zeros kept: 0x00, 0x10 becomes
    // 0010.
    EXPECT_EQ(d.cpuId, QStringLiteral("0123 4567 89AB CDEF 0010 FEFF"));
    EXPECT_EQ(d.mac, QStringLiteral("02-56-54-0A-BC-FF"));
    EXPECT_EQ(d.hardwareVersion, QStringLiteral("0100"));
    EXPECT_EQ(d.softwareVersion, QStringLiteral("1A2B"));
    EXPECT_EQ(d.ip, QStringLiteral("192.168.1.211"));
    EXPECT_EQ(d.netmask, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(d.gateway, QStringLiteral("192.168.1.1"));
    // 0xFFFF has to print as 65535; read as a signed 16-bit value it would be -1.
    EXPECT_EQ(d.port, QStringLiteral("65535"));
    EXPECT_EQ(d.systemIp, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(d.systemPort, QStringLiteral("30011"));
}

TEST(ClockWrite, SplitsLocalTimeAndDropsMilliseconds) {
    // With 731 ms, rounding would give second 52; the expected 51 shows that the fraction is cut
    // off.
    const QDateTime t(QDate(2026, 12, 25), QTime(19, 5, 51, 731));
    const outputs::ClockWords expected{2026, 12, 25, 19, 5, 51};
    EXPECT_EQ(outputs::ClockWordsFor(t), expected);
    // A leap day at midnight: the date must survive and the three time words must be zero.
    const outputs::ClockWords midnight{2024, 2, 29, 0, 0, 0};
    EXPECT_EQ(outputs::ClockWordsFor(QDateTime(QDate(2024, 2, 29), QTime(0, 0))), midnight);
}

TEST(LuaFile, AcceptsUpTo32768BytesAsTheyAre) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        qint64 size;
        lua::LuaFileStatus status;
    };
    // The limit is inclusive: 32768 bytes pass, one more is refused, and an empty file is a valid
    // one.
    const Case cases[] = {
        {"empty.lua", 0, lua::LuaFileStatus::Ok},
        {"full.lua", 32768, lua::LuaFileStatus::Ok},
        {"over.lua", 32769, lua::LuaFileStatus::TooLarge},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(c.size, '\0');
        for (qint64 i = 0; i < c.size; ++i) {
            // Within 256 bytes the factor 7 yields every byte value once, and i >> 8 shifts the
            // pattern for the next block: byte 0 is 0, byte 256 is 1. A block that is lost,
            // repeated or moved therefore breaks the comparison.
            bytes[i] = static_cast<char>(i * 7 + (i >> 8));  // CR, LF and zero bytes included
        }
        f.write(bytes);
        // Closing flushes the buffered bytes to disk before ReadLuaFile opens the same path.
        f.close();
        const lua::LuaFile got = lua::ReadLuaFile(path);
        EXPECT_EQ(got.status, c.status) << c.name;
        if (c.status == lua::LuaFileStatus::Ok) {
            EXPECT_EQ(got.bytes, bytes) << c.name;
        } else {
            // A refused file hands back no bytes at all, not its first 32768.
            EXPECT_TRUE(got.bytes.isEmpty()) << c.name;
        }
    }
    EXPECT_EQ(lua::ReadLuaFile(dir.filePath(QStringLiteral("missing.lua"))).status,
              lua::LuaFileStatus::OpenFailed);
    // A directory exists but can't be read as a file, so it reports the same status as a missing
    // path.
    EXPECT_EQ(lua::ReadLuaFile(dir.path()).status, lua::LuaFileStatus::OpenFailed);
}

TEST(LuaFile, MessagesAreTheProgramsOwn) {
    EXPECT_EQ(lua::LuaFileMessage(lua::LuaFileStatus::OpenFailed), QStringLiteral("文件打开失败"));
    EXPECT_EQ(lua::LuaFileMessage(lua::LuaFileStatus::TooLarge), QStringLiteral("文件过大(>32K)"));
    // Success has no text, so an empty message means there is nothing to report.
    EXPECT_TRUE(lua::LuaFileMessage(lua::LuaFileStatus::Ok).isEmpty());
}

}  // namespace
}  // namespace vantrel
