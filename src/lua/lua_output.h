// Lines of what Lua programs print on the instrument. The output arrives as
// UDP datagrams that need not end at a line end; this turns each datagram
// into edits of the output box, keeping the state of the last line across
// datagrams.
#pragma once

#include <vector>

#include <QByteArrayView>
#include <QString>

namespace vantrel::lua {

// Bytes of one datagram that are looked at; the rest is dropped.
inline constexpr qsizetype kMaxOutputDatagram = 4096;

struct LuaOutputEdit {
    enum class Kind { AppendLine, ExtendLastLine };
    Kind kind = Kind::AppendLine;
    QString text;
    bool operator==(const LuaOutputEdit&) const = default;
};

// How the last datagram ended.
enum class LuaLineState {
    Closed = 0,   // with LF
    AfterCr = 1,  // with a bare CR: an LF may follow in the next datagram
    Open = 2,     // with any other byte: the box's last line is still open
};

class LuaOutputLines {
  public:
    // The edits for one datagram, in order. `boxHasLine` tells whether the
    // output box holds a line now: after "清屏" an open line has nothing to
    // extend, and its continuation becomes a line of its own.
    std::vector<LuaOutputEdit> Feed(QByteArrayView datagram, bool boxHasLine);

    // Clearing the box leaves the state as it is.
    LuaLineState State() const { return state_; }

  private:
    LuaLineState state_ = LuaLineState::Closed;
};

}  // namespace vantrel::lua
