#include "lua/lua_output.h"

#include <algorithm>

#include <QByteArray>

#include "frame/text_codec.h"

namespace vantrel::lua {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// The box shows a text with line ends inside as several lines: the first
// piece goes where `first` says, each later one is a line of its own. A bare
// CR is no line end and shows as nothing.
std::vector<LuaOutputEdit> Edits(LuaOutputEdit::Kind first, const QString& text) {
    std::vector<LuaOutputEdit> edits;
    QString line;
    LuaOutputEdit::Kind kind = first;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char(kLf)) {
            edits.push_back({kind, line});
            kind = LuaOutputEdit::Kind::AppendLine;
            line.clear();
        } else if (text[i] != QLatin1Char(kCr)) {
            line += text[i];
        }
    }
    edits.push_back({kind, line});
    return edits;
}

}  // namespace

std::vector<LuaOutputEdit> LuaOutputLines::Feed(QByteArrayView datagram, bool boxHasLine) {
    const qsizetype count = std::min(datagram.size(), kMaxOutputDatagram);
    if (count == 0) {
        return {};
    }
    QByteArray bytes(datagram.data(), count);
    const char rawFirst = bytes[0];
    const char last = bytes[count - 1];
    // A closing CR LF (or LF) is not part of the text.
    if (last == kLf) {
        bytes[count - 1] = '\0';
        if (count > 1 && bytes[count - 2] == kCr) {
            bytes[count - 2] = '\0';
        }
    }
    // The text ends at the first zero byte, as the instrument's strings do.
    const qsizetype zero = bytes.indexOf('\0');
    const qsizetype textEnd = zero < 0 ? count : zero;
    const auto textFrom = [&](qsizetype from) {
        // A program saved as UTF-8 prints its strings as UTF-8.
        return from >= textEnd ? QString()
                               : FromUtf8OrGbk(QByteArrayView(bytes).sliced(from, textEnd - from));
    };

    std::vector<LuaOutputEdit> edits;
    switch (state_) {
        case LuaLineState::Open:
            if (bytes[0] == kCr) {
                // The first two bytes close the open line.
                if (count > 2) {
                    edits = Edits(LuaOutputEdit::Kind::AppendLine, textFrom(2));
                }
            } else {
                edits = Edits(LuaOutputEdit::Kind::ExtendLastLine, textFrom(0));
                if (edits.front().text.isEmpty()) {
                    edits.erase(edits.begin());  // nothing to add to the open line
                } else if (!boxHasLine) {
                    edits.front().kind = LuaOutputEdit::Kind::AppendLine;
                }
            }
            break;
        case LuaLineState::AfterCr:
            if (rawFirst == kLf) {
                // The LF completes the CR LF that ended the last datagram.
                if (count > 1) {
                    edits = Edits(LuaOutputEdit::Kind::AppendLine, textFrom(1));
                }
            } else {
                // The bare CR ended the line all the same; the datagram is
                // output like any other.
                edits = Edits(LuaOutputEdit::Kind::AppendLine, textFrom(0));
            }
            break;
        case LuaLineState::Closed:
            edits = Edits(LuaOutputEdit::Kind::AppendLine, textFrom(0));
            break;
    }
    state_ = last == kLf   ? LuaLineState::Closed
             : last == kCr ? LuaLineState::AfterCr
                           : LuaLineState::Open;
    return edits;
}

}  // namespace vantrel::lua
