// Reading a Lua program file for a download: the file's bytes are sent as
// they are, and files above 32768 bytes are refused.
#pragma once

#include <QByteArray>
#include <QString>

namespace vantrel::lua {

inline constexpr qint64 kMaxLuaFileBytes = 32768;

enum class LuaFileStatus { Ok, OpenFailed, TooLarge };

struct LuaFile {
    LuaFileStatus status = LuaFileStatus::OpenFailed;
    QByteArray bytes;  // the whole file when status is Ok
};

LuaFile ReadLuaFile(const QString& path);

// The message the program shows for a refused file ("文件打开失败",
// "文件过大(>32K)"); empty for Ok.
QString LuaFileMessage(LuaFileStatus status);

}  // namespace vantrel::lua
