// Text to and from the instrument is GBK, whatever the PC's locale.
#pragma once

#include <cstddef>

#include <QByteArray>
#include <QString>

namespace vantrel {

QByteArray ToInstrumentText(const QString& text);
// Stops at the first zero byte, as the instrument's strings do.
QString FromInstrumentText(const char* bytes, std::size_t length);

}  // namespace vantrel
