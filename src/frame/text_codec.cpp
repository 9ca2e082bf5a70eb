#include "frame/text_codec.h"

#include <cstring>

#include <QStringDecoder>
#include <QStringEncoder>

namespace vantrel {

QByteArray ToInstrumentText(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString FromInstrumentText(const char* bytes, std::size_t length) {
    const void* zero = std::memchr(bytes, 0, length);
    if (zero != nullptr) {
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    }
    QStringDecoder decoder("GBK");
    return decoder.decode(QByteArrayView(bytes, static_cast<qsizetype>(length)));
}

bool IsValidUtf8(QByteArrayView bytes) {
    // Stateless: a character cut off at the end is an error, not a rest kept
    // for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);  // decodes only when taken as a QString
    return !decoder.hasError();
}

QString FromUtf8OrGbk(QByteArrayView bytes) {
    if (IsValidUtf8(bytes)) {
        return QString::fromUtf8(bytes);
    }
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

}  // namespace vantrel
