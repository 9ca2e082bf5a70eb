// Text to and from the instrument is GBK, whatever the PC's locale.
#pragma once

#include <cstddef>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vantrel {

QByteArray ToInstrumentText(const QString& text);
// Stops at the first zero byte, as the instrument's strings do.
QString FromInstrumentText(const char* bytes, std::size_t length);

// Text that a user's editor may have saved as UTF-8: a Lua file, and what the
// instrument prints from a program saved so. Valid UTF-8 is read as UTF-8,
// anything else as GBK (the settings file is read by the same rule). Plain
// ASCII reads the same either way. Zero bytes are text here.
bool IsValidUtf8(QByteArrayView bytes);
QString FromUtf8OrGbk(QByteArrayView bytes);

}  // namespace vantrel
