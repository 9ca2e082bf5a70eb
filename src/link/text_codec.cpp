/*
 * Converts between Qt strings and GBK bytes, with a new converter for each call, so no partial
 * character carries over.
 */
#include "link/text_codec.h"

#include <cstring>

#include <QStringDecoder>
#include <QStringEncoder>

namespace vantrel {

QByteArray ToInstrumentText(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString FromInstrumentText(const char* bytes, std::size_t length) {
    // Without a zero byte the whole length is decoded, never more.
    const void* zero = std::memchr(bytes, 0, length);
    if (zero != nullptr) {
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    }
    QStringDecoder decoder("GBK");
    return decoder.decode(QByteArrayView(bytes, static_cast<qsizetype>(length)));
}

}  // namespace vantrel
