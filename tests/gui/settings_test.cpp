// app.ini: defaults, bad values, round trips, the file's location, and the
// serial port's names and status line.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "frame/text_codec.h"
#include "settings/app_ini.h"
#include "settings/serial_port.h"

namespace {

using namespace vantrel::settings;

// Checks how settings are read from and written to an INI file, where that file is placed, and how
// serial ports are named and described. The INI tests share a fixture whose temporary folder is
// new for each test, so each begins without a file. They plant single raw values or write a whole
// AppIni, then read the file back through ReadAppIni. The path and serial port tests need no
// fixture and call their functions directly.
class AppIniTest : public ::testing::Test {
  protected:
    QString Path() const { return dir_.filePath(QStringLiteral("app.ini")); }
    // The QSettings object is local on purpose: its destructor writes the value to disk, so the
    // file is complete before ReadAppIni opens it.
    void Write(const QString& key, const QVariant& value) const {
        QSettings ini(Path(), QSettings::IniFormat);
        ini.setValue(key, value);
    }
    QTemporaryDir dir_;
};

TEST_F(AppIniTest, MissingFileGivesEveryDefault) {
    const AppIni ini = ReadAppIni(Path());
    EXPECT_EQ(ini.param.Loaded, 1);
    EXPECT_EQ(ini.param.CommInterface, 2);
    EXPECT_EQ(ini.param.IPAddr, QByteArray("192.168.1.211"));
    EXPECT_EQ(ini.param.UDPPort, 30010);
    EXPECT_EQ(ini.param.SerialPortNo, 1);
    EXPECT_TRUE(ini.luaFileName.isEmpty());
    const char* const defaults[] = {"test_gpio()",   "test_ledout()", "test_swd()",
                                    "test_analog()", "test_func5()",  "test_func6()",
                                    "test_func7()",  "test_func8()"};
    // The first eight slots have a default that serves as both command and note; later slots are
    // empty. Failures print n + 1 because the keys count from 1: luaCmd[0] is LuaCmd1.
    for (int n = 0; n < kLuaSlots; ++n) {
        const QString expected = n < 8 ? QString::fromLatin1(defaults[n]) : QString();
        EXPECT_EQ(ini.luaCmd[n], expected) << n + 1;
        EXPECT_EQ(ini.luaNote[n], expected) << n + 1;
    }
    EXPECT_EQ(ini.broadcastAddr, QStringLiteral("255.255.255.255"));
    EXPECT_TRUE(ini.serialPortPath.isEmpty());
    EXPECT_TRUE(ini.saveFolder.isEmpty());
    EXPECT_EQ(ini.historyMeters, QStringLiteral("ch1_voltage_v,ch2_voltage_v"));
    // Reading alone must not create the file; only WriteAppIni does.
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(AppIniTest, InterfaceOutsideItsRangeBecomesUsb) {
    // 3 and -1 lie just outside the valid range of 0 to 2. They fall back to 2 and are not clamped
    // to the nearest end, which would turn -1 into 0.
    for (const char* text : {"7", "-1", "3"}) {
        Write(QStringLiteral("Main/CommInterface"), QString::fromLatin1(text));
        EXPECT_EQ(ReadAppIni(Path()).param.CommInterface, 2) << text;
    }
    for (const int valid : {0, 1, 2}) {
        Write(QStringLiteral("Main/CommInterface"), valid);
        EXPECT_EQ(ReadAppIni(Path()).param.CommInterface, valid);
    }
}

TEST_F(AppIniTest, IntegerKeyThatIsNoIntegerGivesItsDefault) {
    // "12ab" must not be read as 12. For the other two keys a failed conversion would yield 0, and
    // 0 is a valid interface, so an unchecked result would quietly select the wrong one instead of
    // 2.
    Write(QStringLiteral("Main/UDPPort"), QStringLiteral("12ab"));
    Write(QStringLiteral("Main/SerialPortNo"), QStringLiteral(""));
    Write(QStringLiteral("Main/CommInterface"), QStringLiteral("x"));
    const AppIni ini = ReadAppIni(Path());
    EXPECT_EQ(ini.param.UDPPort, 30010);
    EXPECT_EQ(ini.param.SerialPortNo, 1);
    EXPECT_EQ(ini.param.CommInterface, 2);
}

TEST_F(AppIniTest, EveryValueComesBackUnchanged) {
    AppIni out = ReadAppIni(Path());
    out.param.CommInterface = 1;
    out.param.IPAddr = vantrel::ToInstrumentText(QStringLiteral("10.0.0.7"));
    out.param.UDPPort = 1234;
    out.param.SerialPortNo = 5;
    out.luaFileName = QStringLiteral("/tmp/测试/prog.lua");
    // Comma, equals sign, semicolon, quotes and Chinese text all have a meaning or an encoding of
    // their own in an INI file, so these strings show that the escaping works both ways.
    out.luaCmd[0] = QStringLiteral("print(1, 2) -- a=b; c");
    out.luaNote[0] = QStringLiteral("测试GPIO功能");
    out.luaCmd[15] = QStringLiteral("x = \"quoted\"");
    out.luaNote[15] = QString();
    out.broadcastAddr = QStringLiteral("127.255.255.255");
    out.serialPortPath = QStringLiteral("/tmp/pty0");
    WriteAppIni(Path(), out);

    const AppIni in = ReadAppIni(Path());
    EXPECT_EQ(in.param.CommInterface, 1);
    EXPECT_EQ(in.param.IPAddr, QByteArray("10.0.0.7"));
    EXPECT_EQ(in.param.UDPPort, 1234);
    EXPECT_EQ(in.param.SerialPortNo, 5);
    EXPECT_EQ(in.luaFileName, out.luaFileName);
    // The whole arrays are compared, so slots left at their defaults must survive too. The null
    // note in the last changed slot may come back as an empty string, since QString treats the two
    // as equal.
    EXPECT_EQ(in.luaCmd, out.luaCmd);
    EXPECT_EQ(in.luaNote, out.luaNote);
    EXPECT_EQ(in.broadcastAddr, out.broadcastAddr);
    EXPECT_EQ(in.serialPortPath, out.serialPortPath);
}

TEST_F(AppIniTest, WritesEveryKeyAndKeepsKeysOfOthers) {
    // Planted before the write, to show that WriteAppIni updates the file in place and does not
    // replace it.
    Write(QStringLiteral("Main/SomeLaterKey"), QStringLiteral("kept"));
    WriteAppIni(Path(), ReadAppIni(Path()));
    const QSettings ini(Path(), QSettings::IniFormat);
    QStringList expected = {
        QStringLiteral("Main/CommInterface"),   QStringLiteral("Main/IPAddr"),
        QStringLiteral("Main/UDPPort"),         QStringLiteral("Main/SerialPortNo"),
        QStringLiteral("Lua/FileName1"),        QStringLiteral("Main/BroadcastAddr"),
        QStringLiteral("Main/SerialPortPath"),  QStringLiteral("Lua/ListenPort"),
        QStringLiteral("Main/NoAnswerLimit"),   QStringLiteral("Main/Ch1Measurements"),
        QStringLiteral("Main/Ch2Measurements"), QStringLiteral("Main/SaveFolder"),
        QStringLiteral("Main/HistoryMeters"),   QStringLiteral("Main/Language")};
    for (int n = 1; n <= kLuaSlots; ++n) {
        expected << QStringLiteral("Lua/LuaCmd%1").arg(n) << QStringLiteral("Lua/LuaNote%1").arg(n);
    }
    for (const QString& key : expected) {
        // Keys with empty values, such as the script file name here, must be present as well.
        EXPECT_TRUE(ini.contains(key)) << key.toStdString();
    }
    EXPECT_EQ(ini.value(QStringLiteral("Main/SomeLaterKey")).toString(), QStringLiteral("kept"));
    // The extra one is SomeLaterKey. A key that WriteAppIni writes but the list lacks fails here,
    // so a new setting has to be added to the list.
    EXPECT_EQ(ini.allKeys().size(), expected.size() + 1);
}

TEST_F(AppIniTest, HandWrittenCommaIsPartOfTheText) {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // QSettings splits an unquoted value at its commas, here into "print(1" and "2)". The reader
    // has to join the pieces again. The file is written by hand because QSettings itself would
    // quote the text.
    f.write("[Lua]\nLuaCmd3=print(1,2)\n");
    f.close();
    EXPECT_EQ(ReadAppIni(Path()).luaCmd[2], QStringLiteral("print(1,2)"));
}

TEST(SettingsPath, NextToTheExecutableWhenItsFolderCanBeWritten) {
    QTemporaryDir exe, config;
    EXPECT_TRUE(FolderWritable(exe.path()));
    EXPECT_EQ(ChooseSettingsPath(exe.path(), config.path()),
              QDir(exe.path()).filePath(QStringLiteral("app.ini")));
    // No probe file is left behind.
    EXPECT_TRUE(QDir(exe.path()).isEmpty());
}

TEST(SettingsPath, UserConfigurationFolderOtherwise) {
    QTemporaryDir config;
    // Not created beforehand: ChooseSettingsPath has to make the folder itself, or the settings
    // could not be saved there later.
    const QString nested = QDir(config.path()).filePath(QStringLiteral("Vantrel"));
    // Nothing can be created in /proc, not even by root.
    EXPECT_FALSE(FolderWritable(QStringLiteral("/proc")));
    EXPECT_EQ(ChooseSettingsPath(QStringLiteral("/proc"), nested),
              QDir(nested).filePath(QStringLiteral("app.ini")));
    EXPECT_TRUE(QDir(nested).exists());
    // A folder that does not exist counts as not writable.
    EXPECT_FALSE(FolderWritable(QDir(config.path()).filePath(QStringLiteral("missing"))));
}

TEST(SerialPort, NumberNamesThePortAndATypedPathWins) {
    // Ports count from 1 and devices from 0, so 3 gives ttyACM2. 0 gives the same device as 1
    // instead of a negative index. A typed path is trimmed and overrides the number.
    EXPECT_EQ(SerialPortName(1, QString()), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(SerialPortName(3, QString()), QStringLiteral("/dev/ttyACM2"));
    EXPECT_EQ(SerialPortName(0, QString()), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(SerialPortName(3, QStringLiteral(" /tmp/pty7 ")), QStringLiteral("/tmp/pty7"));
    EXPECT_EQ(SerialPortNumber(QStringLiteral("/dev/ttyACM2")), 3);
    // Only ttyACM names map back to a number; other paths give no value, so they cannot be
    // mistaken for a numbered port.
    EXPECT_EQ(SerialPortNumber(QStringLiteral("/dev/ttyUSB0")), std::nullopt);
    EXPECT_EQ(SerialPortNumber(QStringLiteral("/tmp/pty7")), std::nullopt);
}

TEST(SerialPort, StatusLine) {
    EXPECT_EQ(SerialStatusText(true, QStringLiteral("COM3"), 2000000, 0),
              QStringLiteral("当前串口已打开:") + QStringLiteral("COM3") +
                  QStringLiteral(" 波特率: ") + QStringLiteral("2000000") +
                  QStringLiteral("   奇偶校验: ") + QStringLiteral("无校验"));
    // The last argument is the parity code, numbered as in QSerialPort: 0 none, 2 even, 3 odd. The
    // first argument chooses between the opened and closed wording.
    EXPECT_EQ(SerialStatusText(false, QStringLiteral("/dev/ttyACM0"), 115200, 2),
              QStringLiteral("当前串口已关闭:/dev/ttyACM0 波特率: 115200   奇偶校验: 偶校验"));
    EXPECT_EQ(ParityName(3), QStringLiteral("奇校验"));
    // Space and mark parity have no name and give an empty string.
    EXPECT_EQ(ParityName(4), QString());  // space
    EXPECT_EQ(ParityName(5), QString());  // mark
}

}  // namespace
