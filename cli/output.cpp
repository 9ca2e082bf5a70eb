/*
 * Encodes text as UTF-8 and writes it to stdout or stderr through one helper, and formats floats.
 */
#include "output.h"

#include <charconv>
#include <cstdio>

namespace vantrel::cli {
namespace {

void Write(std::FILE* to, const QString& text, bool newline) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
    if (newline) {
        std::fputc('\n', to);
    }
}

}  // namespace

void PrintLine(const QString& text) {
    Write(stdout, text, true);
}

void PrintError(const QString& text) {
    Write(stderr, text, true);
}

void PrintText(const QString& text) {
    Write(stdout, text, false);
    // Text without a newline would otherwise wait in a line-buffered stdout.
    std::fflush(stdout);
}

QString FloatText(float value) {
    // A float's shortest form is far below 32 characters.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace vantrel::cli
