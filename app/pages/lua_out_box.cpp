#include "pages/lua_out_box.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "log_box.h"

// A box that starts empty holds no line: its first line must not follow an
// empty one.
LuaOutBox::LuaOutBox(QPlainTextEdit& box) : box_(box), holdsLine_(!box.document()->isEmpty()) {
    box_.setMaximumBlockCount(kLogLineLimit);
}

template <typename Edit>
void LuaOutBox::EditAtEnd(const Edit& edit) {
    // Output keeps scrolling into view unless the user has scrolled back.
    QScrollBar* bar = box_.verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    QTextCursor cursor(box_.document());
    cursor.movePosition(QTextCursor::End);
    edit(cursor);
    if (atBottom) {
        bar->setValue(bar->maximum());
    }
}

void LuaOutBox::AddLine(const QString& line) {
    EditAtEnd([&](QTextCursor& cursor) {
        if (holdsLine_) {
            cursor.insertBlock();
        }
        cursor.insertText(line);
    });
    holdsLine_ = true;
}

void LuaOutBox::ExtendLastLine(const QString& text) {
    if (!holdsLine_) {
        AddLine(text);
        return;
    }
    EditAtEnd([&](QTextCursor& cursor) { cursor.insertText(text); });
}

void LuaOutBox::Clear() {
    box_.clear();
    holdsLine_ = false;
}
