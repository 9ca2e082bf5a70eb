#include "settings/ini_document.h"

#include <cstring>
#include <string>

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

// The parser works on the file's bytes as they are (no conversion), which
// keeps GBK text intact: no GBK byte is a line break, '=', '[', ';' or a blank.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "frame/text_codec.h"

namespace vantrel::settings {
namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
constexpr const char* kGbk = "GBK";

QString Decode(QByteArrayView bytes, IniEncoding encoding) {
    if (encoding == IniEncoding::Utf8) {
        // A value may begin with U+FEFF; only the file's own mark is not text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                         QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    // The GBK decoder drops an incomplete last character rather than mark
    // it; followed by a line end, as a value is in the file, it is marked,
    // and a value reads the same alone as within the whole file.
    QStringDecoder decoder(kGbk, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes.toByteArray() + '\n');
    text.chop(1);
    return text;
}

// Nothing when `text` has a character the code page lacks.
std::optional<QByteArray> Encode(const QString& text, IniEncoding encoding) {
    if (encoding == IniEncoding::Utf8) {
        return text.toUtf8();
    }
    QStringEncoder encoder(kGbk, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        return std::nullopt;
    }
    return bytes;
}

bool IsBlankOrComment(QByteArrayView line) {
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\r') {
            return c == ';' || c == '#';
        }
    }
    return true;
}

// Where the comment and blank lines after the last entry begin. The parser
// keeps a comment only with the section or key below it, so this tail is
// kept aside and written back after the entries.
qsizetype TailStart(const QByteArray& body) {
    qsizetype tail = 0;
    qsizetype lineStart = 0;
    while (lineStart < body.size()) {
        qsizetype lineEnd = body.indexOf('\n', lineStart);
        const qsizetype next = lineEnd < 0 ? body.size() : lineEnd + 1;
        if (lineEnd < 0) {
            lineEnd = body.size();
        }
        if (!IsBlankOrComment(QByteArrayView(body).sliced(lineStart, lineEnd - lineStart))) {
            tail = next;
        }
        lineStart = next;
    }
    return tail;
}

QString OneLine(const QString& value) {
    QString line = value;
    for (QChar& c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0)) {
            c = QLatin1Char(' ');
        }
    }
    qsizetype begin = 0;
    qsizetype end = line.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(line[begin])) {
        ++begin;
    }
    while (end > begin && blank(line[end - 1])) {
        --end;
    }
    return line.sliced(begin, end - begin);
}

}  // namespace

struct IniDocument::Impl {
    CSimpleIniA ini{false, true, false};  // raw bytes, repeated keys kept, one line per value
    IniEncoding encoding = IniEncoding::Utf8;
    bool bom = false;
    bool crlf = false;
    QByteArray tail;
    bool modified = false;
};

IniDocument::IniDocument() : impl_(std::make_unique<Impl>()) {
    impl_->ini.SetSpaces(false);
}
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

IniDocument IniDocument::FromBytes(const QByteArray& bytes) {
    IniDocument doc;
    Impl& d = *doc.impl_;
    d.bom = bytes.startsWith(kUtf8Bom);
    const QByteArray body = d.bom ? bytes.sliced(kUtf8Bom.size()) : bytes;
    d.encoding = IsValidUtf8(body) ? IniEncoding::Utf8 : IniEncoding::Gbk;
    const qsizetype firstBreak = body.indexOf('\n');
    d.crlf = firstBreak > 0 && body[firstBreak - 1] == '\r';
    const qsizetype tail = TailStart(body);
    d.tail = body.sliced(tail);
    const QByteArray entries = body.first(tail);
    // Only a failed allocation fails here: every line parses to something.
    d.ini.LoadData(entries.constData(), static_cast<std::size_t>(entries.size()));
    return doc;
}

std::optional<IniDocument> IniDocument::Load(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return IniDocument();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A zero byte is no INI text of ours (a UTF-16 file, say): the parser
    // would stop there and a rewrite would lose the rest.
    if (file.error() != QFileDevice::NoError || bytes.contains('\0')) {
        return std::nullopt;
    }
    return FromBytes(bytes);
}

std::optional<QString> IniDocument::Value(const char* section, const char* key) const {
    const char* value = impl_->ini.GetValue(section, key, nullptr);
    if (value == nullptr) {
        return std::nullopt;
    }
    return Decode(QByteArrayView(value, static_cast<qsizetype>(std::strlen(value))),
                  impl_->encoding);
}

void IniDocument::SetValue(const char* section, const char* key, const QString& value) {
    const QString line = OneLine(value);
    // An unchanged value keeps its bytes, even those that do not decode.
    if (Value(section, key) == line) {
        return;
    }
    std::optional<QByteArray> bytes = Encode(line, impl_->encoding);
    if (!bytes) {
        ConvertToUtf8();
        bytes = line.toUtf8();
    }
    impl_->ini.SetValue(section, key, bytes->constData(), nullptr, true);
    // A GBK file is told from UTF-8 only by bytes that are not valid UTF-8.
    // Once the new value has replaced the last of them, its GBK bytes (such
    // as those of "印") would read back as other characters: the file
    // becomes UTF-8 instead.
    if (impl_->encoding == IniEncoding::Gbk) {
        const QByteArray written = ToBytes();
        if (IsValidUtf8(written)) {
            ConvertToUtf8();
        }
    }
    impl_->modified = true;
}

void IniDocument::ConvertToUtf8() {
    const qsizetype bom = impl_->bom ? kUtf8Bom.size() : 0;
    const QByteArray old = ToBytes();
    *this = FromBytes(old.first(bom) +
                      Decode(QByteArrayView(old).sliced(bom), impl_->encoding).toUtf8());
}

bool IniDocument::Modified() const {
    return impl_->modified;
}

IniEncoding IniDocument::Encoding() const {
    return impl_->encoding;
}

QByteArray IniDocument::ToBytes() const {
    std::string text;
    impl_->ini.Save(text, false);
    QByteArray out = QByteArray::fromStdString(text);
    if (impl_->crlf) {
        out.replace("\n", "\r\n");
    }
    if (impl_->bom) {
        out.prepend(kUtf8Bom);
    }
    return out + impl_->tail;
}

bool IniDocument::Save(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = ToBytes();
    return file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace vantrel::settings
