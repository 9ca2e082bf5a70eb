// MemoLuaOut, the Lua page's output box, as a list of lines: it starts with
// one empty line, "清屏" leaves it with none, and every line added is a line
// of its own, an empty one included (a plain text box cannot tell an empty
// box from one that holds an empty line, so this class keeps count). Like
// the other log boxes it keeps only its last kLogLineLimit lines.
#pragma once

#include <QString>

class QPlainTextEdit;

class LuaOutBox {
  public:
    explicit LuaOutBox(QPlainTextEdit& box);
    LuaOutBox(const LuaOutBox&) = delete;
    LuaOutBox& operator=(const LuaOutBox&) = delete;

    void AddLine(const QString& line);
    // Adds to the last line; a box without lines gets it as a line.
    void ExtendLastLine(const QString& text);
    void Clear();
    bool HoldsLine() const { return holdsLine_; }

  private:
    template <typename Edit>
    void EditAtEnd(const Edit& edit);

    QPlainTextEdit& box_;
    bool holdsLine_;
};
