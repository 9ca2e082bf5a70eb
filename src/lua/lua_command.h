// Lua text run at once on the instrument with 65H: a slot's command or the
// scratch program, sent as GBK bytes with their length.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantrel::lua {

// The GBK bytes to send, or a message saying the text is too long and how
// many bytes it takes, or which of its characters GBK cannot carry; nothing
// is to be sent then. An empty text is sent as an empty text.
struct LuaCommandText {
    QByteArray bytes;
    QString error;
    qsizetype length = 0;  // of the GBK text, also when it is refused
    bool notGbk = false;   // refused for characters GBK cannot carry
};

LuaCommandText PrepareLuaCommand(const QString& text);

// The scratch program as sent: its lines joined by CR LF.
QString ScratchProgram(const QStringList& lines);

// What the Lua page's boxes hold at start.
QString LuaEditorStartText();
QStringList ScratchStartLines();

}  // namespace vantrel::lua
