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

// The file as its editor box shows it: by its byte-order mark when it has
// one (UTF-8 or UTF-16), else UTF-8 when it is valid UTF-8 (an editor's
// default today), else GBK. The whole file, a zero byte included.
QString LuaFileText(const QByteArray& bytes);

// The message the program shows for a refused file ("文件打开失败",
// "文件过大(>32K)"); empty for Ok.
QString LuaFileMessage(LuaFileStatus status);

}  // namespace vantrel::lua
