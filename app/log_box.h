// A log box of the program (Memo1 of the main window and of the calibration
// window, MemoLuaOut). Each keeps only its last kLogLineLimit lines: a link
// that fails many times a second must not grow the program without bound.
#pragma once

#include <QString>

class QPlainTextEdit;

inline constexpr int kLogLineLimit = 5000;

class LogBox {
  public:
    // Caps `box` from now on, whoever adds to it: the oldest lines go first.
    explicit LogBox(QPlainTextEdit& box);
    LogBox(const LogBox&) = delete;
    LogBox& operator=(const LogBox&) = delete;

    void Add(const QString& line);

  private:
    QPlainTextEdit& box_;
};
