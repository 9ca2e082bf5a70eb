/*
 * Encodes a Lua text to GBK once, as a whole, and judges the result by the encoder's error flag
 * and the byte count. Only after a failed encoding is the text walked again, character by
 * character, to name the culprits. The character test comes first, so a text that is also too long
 * is reported for its characters alone.
 */
#include "lua/lua_command.h"

#include <QCoreApplication>
#include <QStringEncoder>

#include "registers/register_map.h"

namespace vantrel::lua {
namespace {

bool Encodes(QStringView text, QByteArray* bytes = nullptr) {
    QStringEncoder encoder("GBK");
    // The QByteArray type makes the encoding happen here: encode() returns a lazy proxy, and
    // hasError() must be asked after the conversion.
    QByteArray out = encoder.encode(text);
    if (bytes != nullptr) {
        *bytes = std::move(out);
    }
    return !encoder.hasError();
}

// The characters GBK has no code for, each once, in the order they stand.
QString Unencodable(const QString& text) {
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is a surrogate pair.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView c = QStringView(text).mid(i, n);
        if (!Encodes(c) && !found.contains(c)) {
            found += c;
        }
        i += n - 1;
    }
    return found;
}

}  // namespace

LuaCommandText PrepareLuaCommand(const QString& text) {
    QByteArray bytes;
    if (!Encodes(text, &bytes)) {
        // Sent as it is, each such character would reach the instrument as "?".
        return {{},
                QCoreApplication::translate("Lua", "Lua程序含有GBK无法表示的字符：%1，未发送")
                    .arg(Unencodable(text)),
                bytes.size(),
                true};
    }
    const qsizetype length = bytes.size();
    if (length > qsizetype{reg::kLuaMaxTextBytes}) {
        return {{},
                QCoreApplication::translate("Lua", "Lua程序过长：%1 字节，最多 %2 字节，未发送")
                    .arg(length)
                    .arg(reg::kLuaMaxTextBytes),
                length};
    }
    // The length was taken before this move, which empties the array.
    return {std::move(bytes), {}, length};
}

QString ScratchProgram(const QStringList& lines) {
    // No CR LF follows the last line; the two empty start lines make that program end in two.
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
