/*
 * Loads a program file whole or not at all, and separately decodes such bytes for display, so what
 * is shown never alters the bytes read. The result starts as OpenFailed, which is why the early
 * returns for a failed open or read set nothing.
 */
#include "lua/lua_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "frame/text_codec.h"

namespace vantrel::lua {

LuaFile ReadLuaFile(const QString& path) {
    LuaFile result;
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        return result;
    }
    if (file.size() > kMaxLuaFileBytes) {
        result.status = LuaFileStatus::TooLarge;
        return result;
    }
    // Read one byte more than allowed: a file that grew since its size was
    // taken is refused rather than cut.
    QByteArray bytes = file.read(kMaxLuaFileBytes + 1);
    if (bytes.size() > kMaxLuaFileBytes) {
        result.status = LuaFileStatus::TooLarge;
        return result;
    }
    // A read that broke off midway returns no bytes, so part of a program is never taken for the
    // whole.
    if (file.error() != QFileDevice::NoError) {
        return result;
    }
    result.status = LuaFileStatus::Ok;
    result.bytes = std::move(bytes);
    return result;
}

QString LuaFileText(const QByteArray& bytes) {
    // A byte-order mark settles the encoding before any guess from content, and the decoder leaves
    // the mark out of the text.
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder.decode(bytes);
    }
    return FromUtf8OrGbk(bytes);
}

QString LuaFileMessage(LuaFileStatus status) {
    switch (status) {
        case LuaFileStatus::Ok:
            return {};
        case LuaFileStatus::OpenFailed:
            return QCoreApplication::translate("Lua", "文件打开失败");
        case LuaFileStatus::TooLarge:
            return QCoreApplication::translate("Lua", "文件过大(>32K)");
    }
    return {};
}

}  // namespace vantrel::lua
