// The settings file app.ini: what survives a restart of the program (the
// communication choice, the instrument's address, the serial port, the last
// Lua file, the sixteen Lua command slots and the port Lua output arrives
// on). It is a plain Windows INI file that users edit by hand: values are
// read and written verbatim (see ini_document.h).
//
// Keys are only ever added, never renamed: an older file reads with the
// defaults of the keys it lacks, and a newer one keeps working with an older
// program.
#pragma once

#include <array>
#include <cstdint>

#include <QByteArray>
#include <QString>

namespace vantrel::settings {

inline constexpr int kLuaSlots = 16;

// The settings record of the main window.
struct INI_PARAM_T {
    std::int32_t Loaded = 0;
    std::int32_t CommInterface = 2;  // 0 Ethernet, 1 WiFi, 2 USB
    QByteArray IPAddr;               // 8-bit text in the instrument's code page
    std::int32_t UDPPort = 30010;    // only written back; the port in use is EditScanPort's
    std::int32_t SerialPortNo = 1;
};

// Everything app.ini holds. The Lua texts go straight between the file and
// the window's edits; they are carried here so that reading and writing the
// file stays in one place.
struct AppIni {
    INI_PARAM_T param;
    QString broadcastAddr;   // Main/BroadcastAddr
    QString serialPortPath;  // Main/SerialPortPath: a typed port path, empty when unused
    QString luaFileName;     // Lua/FileName1
    std::array<QString, kLuaSlots> luaCmd;
    std::array<QString, kLuaSlots> luaNote;
    int listenPort = 777;  // Lua/ListenPort: the UDP port Lua programs print to
    // Main/NoAnswerLimit: network time-outs in a row after which the status
    // bar says the instrument is not answering.
    int noAnswerLimit = 5;
    // Main/Ch1Measurements, Main/Ch2Measurements: the measurements picked in
    // the oscilloscope's measurement panel, by their JSON names, separated by
    // commas.
    QString ch1Measurements;
    QString ch2Measurements;
    // Main/SaveFolder: the folder "文件→保存" and "文件→打开" start in
    // (empty: the dialog's own choice).
    QString saveFolder;
    // Main/HistoryMeters: the meters the meter history draws, by their
    // column names, separated by commas.
    QString historyMeters;
    // Main/Language: "zh" or "en", empty for the system's language; read at
    // start-up, so a change applies from the next start.
    QString language;
};

// What the measurement panel shows before the user picks.
QString DefaultCh1Measurements();
QString DefaultCh2Measurements();
// What the meter history draws before the user picks.
QString DefaultHistoryMeters();

// The default text of Lua slot `slot` (1..16), for its command and its note.
QString DefaultLuaSlot(int slot);

// A missing file or key gives the key's default; an integer key that is not
// an integer gives its default; an interface outside 0..2 becomes 2 (USB), a
// listen port outside 1..65535 becomes 777, a time-out limit below 1 becomes
// 5. Loaded is set to 1.
AppIni ReadAppIni(const QString& path);

// Writes every key into the file as it is now: a key keeps its place, a
// missing one goes to the end of its section, in the order the program has
// always written them; other keys and comments stay. A file that already
// holds these values is not touched. False when the file could not be
// written, or exists and could not be read (it is then left alone); the
// program reports neither, as a settings file costs only the settings.
bool WriteAppIni(const QString& path, const AppIni& ini);

// Next to the executable when that folder can be written; otherwise (an
// installed program) in the user's configuration folder.
QString ChooseSettingsPath(const QString& exeDir, const QString& configDir);
// Whether a file can be created in `dir` (tried, not guessed from the
// permission bits, which say nothing about read-only mounts or root).
bool FolderWritable(const QString& dir);
// ChooseSettingsPath for the running program.
QString DefaultSettingsPath();

}  // namespace vantrel::settings
