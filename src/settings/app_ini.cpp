#include "settings/app_ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>

#include "link/text_codec.h"
#include "registers/register_map.h"

namespace vantrel::settings {
namespace {

constexpr int kDefaultInterface = 2;
constexpr int kDefaultSerialPort = 1;
const QString kDefaultIp = QStringLiteral("192.168.1.211");
const QString kDefaultBroadcast = QStringLiteral("255.255.255.255");

int ReadInt(const QSettings& ini, const QString& key, int fallback) {
    bool ok = false;
    const int value = ini.value(key).toString().trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

// A value written by hand with a comma in it reads back as a list; the
// program means the text as it stands.
QString ReadText(const QSettings& ini, const QString& key, const QString& fallback) {
    const QVariant value = ini.value(key, fallback);
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

QString SlotKey(const char* prefix, int slot) {
    return QStringLiteral("Lua/%1%2").arg(QLatin1String(prefix)).arg(slot);
}

}  // namespace

QString DefaultLuaSlot(int slot) {
    static constexpr const char* kDefaults[] = {"test_gpio()",   "test_ledout()", "test_swd()",
                                                "test_analog()", "test_func5()",  "test_func6()",
                                                "test_func7()",  "test_func8()"};
    if (slot >= 1 && slot <= static_cast<int>(std::size(kDefaults))) {
        return QString::fromLatin1(kDefaults[slot - 1]);
    }
    return {};
}

AppIni ReadAppIni(const QString& path) {
    const QSettings ini(path, QSettings::IniFormat);
    AppIni out;
    INI_PARAM_T& p = out.param;
    p.CommInterface = ReadInt(ini, QStringLiteral("Main/CommInterface"), kDefaultInterface);
    if (p.CommInterface < 0 || p.CommInterface > 2) {
        p.CommInterface = kDefaultInterface;
    }
    p.IPAddr = ToInstrumentText(ReadText(ini, QStringLiteral("Main/IPAddr"), kDefaultIp));
    p.UDPPort = ReadInt(ini, QStringLiteral("Main/UDPPort"), reg::kDefaultUdpPort);
    p.SerialPortNo = ReadInt(ini, QStringLiteral("Main/SerialPortNo"), kDefaultSerialPort);
    out.luaFileName = ReadText(ini, QStringLiteral("Lua/FileName1"), QString());
    for (int n = 1; n <= kLuaSlots; ++n) {
        out.luaCmd[n - 1] = ReadText(ini, SlotKey("LuaCmd", n), DefaultLuaSlot(n));
    }
    for (int n = 1; n <= kLuaSlots; ++n) {
        out.luaNote[n - 1] = ReadText(ini, SlotKey("LuaNote", n), DefaultLuaSlot(n));
    }
    out.broadcastAddr = ReadText(ini, QStringLiteral("Main/BroadcastAddr"), kDefaultBroadcast);
    out.serialPortPath = ReadText(ini, QStringLiteral("Main/SerialPortPath"), QString());
    p.Loaded = 1;
    return out;
}

void WriteAppIni(const QString& path, const AppIni& in) {
    QSettings ini(path, QSettings::IniFormat);
    const INI_PARAM_T& p = in.param;
    ini.setValue(QStringLiteral("Main/CommInterface"), p.CommInterface);
    ini.setValue(
        QStringLiteral("Main/IPAddr"),
        FromInstrumentText(p.IPAddr.constData(), static_cast<std::size_t>(p.IPAddr.size())));
    ini.setValue(QStringLiteral("Main/UDPPort"), p.UDPPort);
    ini.setValue(QStringLiteral("Main/SerialPortNo"), p.SerialPortNo);
    ini.setValue(QStringLiteral("Lua/FileName1"), in.luaFileName);
    for (int n = 1; n <= kLuaSlots; ++n) {
        ini.setValue(SlotKey("LuaCmd", n), in.luaCmd[n - 1]);
    }
    for (int n = 1; n <= kLuaSlots; ++n) {
        ini.setValue(SlotKey("LuaNote", n), in.luaNote[n - 1]);
    }
    ini.setValue(QStringLiteral("Main/BroadcastAddr"), in.broadcastAddr);
    ini.setValue(QStringLiteral("Main/SerialPortPath"), in.serialPortPath);
    ini.sync();
}

bool FolderWritable(const QString& dir) {
    if (!QDir(dir).exists()) {
        return false;
    }
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("app.ini.XXXXXX")));
    return probe.open();
}

QString ChooseSettingsPath(const QString& exeDir, const QString& configDir) {
    if (FolderWritable(exeDir)) {
        return QDir(exeDir).filePath(QStringLiteral("app.ini"));
    }
    QDir().mkpath(configDir);
    return QDir(configDir).filePath(QStringLiteral("app.ini"));
}

QString DefaultSettingsPath() {
    return ChooseSettingsPath(QCoreApplication::applicationDirPath(),
                              QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

}  // namespace vantrel::settings
