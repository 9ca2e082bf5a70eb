// Writing results and reasons: UTF-8 lines on stdout and stderr.
#pragma once

#include <QString>

namespace vantrel::cli {

void PrintLine(const QString& text);
void PrintError(const QString& text);
// Text as it stands, flushed at once (output that arrives bit by bit).
void PrintText(const QString& text);
// The shortest text that reads back as the same float ("1.2", not 1.2000000476837158).
QString FloatText(float value);

}  // namespace vantrel::cli
