#include "lua/lua_command.h"

#include "link/text_codec.h"
#include "registers/register_map.h"

namespace vantrel::lua {

LuaCommandText PrepareLuaCommand(const QString& text) {
    QByteArray bytes = ToInstrumentText(text);
    const qsizetype length = bytes.size();
    if (length > qsizetype{reg::kLuaMaxTextBytes}) {
        return {{},
                QStringLiteral("Lua程序过长：%1 字节，最多 %2 字节，未发送")
                    .arg(length)
                    .arg(reg::kLuaMaxTextBytes),
                length};
    }
    return {std::move(bytes), {}, length};
}

QString ScratchProgram(const QStringList& lines) {
    return lines.join(QLatin1String("\r\n"));
}

QString LuaEditorStartText() {
    return QStringLiteral(R"(printf("start lua\r\n"))");
}

QStringList ScratchStartLines() {
    return {QStringLiteral(R"(print("test beep"))"),
            QStringLiteral("beep()"),
            QStringLiteral("delayms(200)"),
            QStringLiteral("beep()"),
            QStringLiteral("delayus(200000)"),
            QStringLiteral("beep()"),
            QString(),
            QString()};
}

}  // namespace vantrel::lua
