/*
 * Leaves the trimming to QPlainTextEdit, which drops the oldest blocks once an append passes the
 * cap.
 */
#include "log_box.h"

#include <QPlainTextEdit>

LogBox::LogBox(QPlainTextEdit& box) : box_(box) {
    box_.setMaximumBlockCount(kLogLineLimit);
}

void LogBox::Add(const QString& line) {
    box_.appendPlainText(line);
}
