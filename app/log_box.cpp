#include "log_box.h"

#include <QPlainTextEdit>

TLogBox::TLogBox(QPlainTextEdit& box) : box_(box) {
    box_.setMaximumBlockCount(kLogLineLimit);
}

void TLogBox::Add(const QString& line) {
    box_.appendPlainText(line);
}
