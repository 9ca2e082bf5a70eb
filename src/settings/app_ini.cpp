/*
 * Loads the program's settings from an INI file, writes them back and decides where that file
 * lives. Reading starts from whatever document can be loaded, fills gaps with defaults and
 * replaces some out-of-range numbers, so the caller always gets a complete record. Writing loads
 * the file afresh and sets the known keys in that document, which lets foreign keys and comments
 * survive, and saves only if something changed. The instrument's address is held in the
 * instrument's 8-bit text and converted on the way in and out. The path is chosen by trying to
 * create a file beside the executable, with the user's configuration folder as the alternative.
 */
#include "settings/app_ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "frame/text_codec.h"
#include "registers/register_map.h"
#include "settings/ini_document.h"

namespace vantrel::settings {
namespace {

// The interface, serial port, listen port and time-out limit defaults also stand as member
// initialisers in app_ini.h, for records that were not read from a file; change both together.
constexpr int kDefaultInterface = 2;
constexpr int kDefaultSerialPort = 1;
constexpr int kDefaultListenPort = 777;
constexpr int kDefaultNoAnswerLimit = 5;
const QString kDefaultIp = QStringLiteral("192.168.1.211");
const QString kDefaultBroadcast = QStringLiteral("255.255.255.255");

constexpr const char* kMain = "Main";
constexpr const char* kLua = "Lua";

// A missing key becomes an empty string, which fails to convert just as bad text does, so both
// give the fallback. Surrounding blanks are accepted and only decimal counts: " 777 " reads as
// 777, while "0x10" or a number too large for an int gives the fallback.
int ReadInt(const IniDocument& ini, const char* section, const char* key, int fallback) {
    bool ok = false;
    const int value = ini.Value(section, key).value_or(QString()).trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

// The fallback is used only when the document has no value for the key; text that is there is
// passed on untrimmed.
QString ReadText(const IniDocument& ini, const char* section, const char* key,
                 const QString& fallback) {
    return ini.Value(section, key).value_or(fallback);
}

// Builds names such as LuaCmd3 from "LuaCmd" and 3. The callers take constData() of the temporary,
// which stays valid only until the end of that call's full expression, so the pointer must not be
// kept.
QByteArray SlotKey(const char* prefix, int slot) {
    return QByteArray(prefix) + QByteArray::number(slot);
}

}  // namespace

QString DefaultLuaSlot(int slot) {
    static constexpr const char* kDefaults[] = {"test_gpio()",   "test_ledout()", "test_swd()",
                                                "test_analog()", "test_func5()",  "test_func6()",
                                                "test_func7()",  "test_func8()"};
    // Slots count from 1, the table from 0: slot 8 gives entry 7, "test_func8()". Slots 9 to 16
    // have no entry and get an empty string, as does any number outside the range.
    if (slot >= 1 && slot <= static_cast<int>(std::size(kDefaults))) {
        return QString::fromLatin1(kDefaults[slot - 1]);
    }
    return {};
}

QString DefaultCh1Measurements() {
    return QStringLiteral("frequency_hz,peak_to_peak_v,rms_v,positive_duty_percent");
}

QString DefaultCh2Measurements() {
    return QStringLiteral("frequency_hz,peak_to_peak_v,rms_v");
}

QString DefaultHistoryMeters() {
    return QStringLiteral("ch1_voltage_v,ch2_voltage_v");
}

AppIni ReadAppIni(const QString& path) {
    // A file that cannot be read gives the defaults, as a missing one does.
    const IniDocument ini = IniDocument::Load(path).value_or(IniDocument());
    AppIni out;
    INI_PARAM_T& p = out.param;
    p.CommInterface = ReadInt(ini, kMain, "CommInterface", kDefaultInterface);
    // Replaced by the default rather than moved to the nearest limit: 7 becomes 2, and so does -1.
    if (p.CommInterface < 0 || p.CommInterface > 2) {
        p.CommInterface = kDefaultInterface;
    }
    p.IPAddr = ToInstrumentText(ReadText(ini, kMain, "IPAddr", kDefaultIp));
    p.UDPPort = ReadInt(ini, kMain, "UDPPort", reg::kDefaultUdpPort);
    p.SerialPortNo = ReadInt(ini, kMain, "SerialPortNo", kDefaultSerialPort);
    out.luaFileName = ReadText(ini, kLua, "FileName1", QString());
    // Key numbers run from 1 to 16 and array places from 0 to 15, so LuaCmd1 goes to luaCmd[0]. A
    // missing note gets the same default text as its command.
    for (int n = 1; n <= kLuaSlots; ++n) {
        out.luaCmd[n - 1] =
            ReadText(ini, kLua, SlotKey("LuaCmd", n).constData(), DefaultLuaSlot(n));
    }
    for (int n = 1; n <= kLuaSlots; ++n) {
        out.luaNote[n - 1] =
            ReadText(ini, kLua, SlotKey("LuaNote", n).constData(), DefaultLuaSlot(n));
    }
    out.listenPort = ReadInt(ini, kLua, "ListenPort", kDefaultListenPort);
    if (out.listenPort < 1 || out.listenPort > 65535) {
        out.listenPort = kDefaultListenPort;
    }
    out.broadcastAddr = ReadText(ini, kMain, "BroadcastAddr", kDefaultBroadcast);
    out.serialPortPath = ReadText(ini, kMain, "SerialPortPath", QString());
    out.noAnswerLimit = ReadInt(ini, kMain, "NoAnswerLimit", kDefaultNoAnswerLimit);
    if (out.noAnswerLimit < 1) {
        out.noAnswerLimit = kDefaultNoAnswerLimit;
    }
    out.ch1Measurements = ReadText(ini, kMain, "Ch1Measurements", DefaultCh1Measurements());
    out.ch2Measurements = ReadText(ini, kMain, "Ch2Measurements", DefaultCh2Measurements());
    out.saveFolder = ReadText(ini, kMain, "SaveFolder", QString());
    out.historyMeters = ReadText(ini, kMain, "HistoryMeters", DefaultHistoryMeters());
    out.language = ReadText(ini, kMain, "Language", QString());
    // Set even when the file was missing or unreadable: it says that the record has been filled,
    // not that a file was found.
    p.Loaded = 1;
    return out;
}

bool WriteAppIni(const QString& path, const AppIni& in) {
    // Loaded again at each save instead of being kept from the last read, so that edits made to
    // other keys in the meantime are not lost. On a failed load it returns before anything is
    // written, which protects the existing contents.
    std::optional<IniDocument> loaded = IniDocument::Load(path);
    if (!loaded) {
        return false;
    }
    IniDocument& ini = *loaded;
    const INI_PARAM_T& p = in.param;
    // The order of the SetValue calls matters, as missing keys are appended to their section in
    // this order. Values are written without a range check; a time-out limit of 0 would be stored
    // as 0 and read back as 5.
    ini.SetValue(kMain, "CommInterface", QString::number(p.CommInterface));
    ini.SetValue(
        kMain, "IPAddr",
        FromInstrumentText(p.IPAddr.constData(), static_cast<std::size_t>(p.IPAddr.size())));
    ini.SetValue(kMain, "UDPPort", QString::number(p.UDPPort));
    ini.SetValue(kMain, "SerialPortNo", QString::number(p.SerialPortNo));
    ini.SetValue(kLua, "FileName1", in.luaFileName);
    for (int n = 1; n <= kLuaSlots; ++n) {
        ini.SetValue(kLua, SlotKey("LuaCmd", n).constData(), in.luaCmd[n - 1]);
    }
    // Kept apart from the loop above: in a new file all the commands then come before all the
    // notes, where a single loop would interleave them.
    for (int n = 1; n <= kLuaSlots; ++n) {
        ini.SetValue(kLua, SlotKey("LuaNote", n).constData(), in.luaNote[n - 1]);
    }
    ini.SetValue(kLua, "ListenPort", QString::number(in.listenPort));
    ini.SetValue(kMain, "BroadcastAddr", in.broadcastAddr);
    ini.SetValue(kMain, "SerialPortPath", in.serialPortPath);
    ini.SetValue(kMain, "NoAnswerLimit", QString::number(in.noAnswerLimit));
    ini.SetValue(kMain, "Ch1Measurements", in.ch1Measurements);
    ini.SetValue(kMain, "Ch2Measurements", in.ch2Measurements);
    ini.SetValue(kMain, "SaveFolder", in.saveFolder);
    ini.SetValue(kMain, "HistoryMeters", in.historyMeters);
    ini.SetValue(kMain, "Language", in.language);
    // A file that already says all this is left as it is, byte for byte.
    return !ini.Modified() || ini.Save(path);
}

bool FolderWritable(const QString& dir) {
    if (!QDir(dir).exists()) {
        return false;
    }
    // The X's are replaced by a unique ending, so the probe cannot collide with a real app.ini,
    // and QTemporaryFile deletes it when it goes out of scope.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("app.ini.XXXXXX")));
    return probe.open();
}

QString ChooseSettingsPath(const QString& exeDir, const QString& configDir) {
    if (FolderWritable(exeDir)) {
        return QDir(exeDir).filePath(QStringLiteral("app.ini"));
    }
    // Creates missing parent folders too and does nothing if the folder exists. The path is
    // returned whether or not this succeeds.
    QDir().mkpath(configDir);
    return QDir(configDir).filePath(QStringLiteral("app.ini"));
}

// Needs the QCoreApplication object to exist, and the application and organisation names to be set
// beforehand, since Qt builds the configuration folder's path from them.
QString DefaultSettingsPath() {
    return ChooseSettingsPath(QCoreApplication::applicationDirPath(),
                              QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

}  // namespace vantrel::settings
