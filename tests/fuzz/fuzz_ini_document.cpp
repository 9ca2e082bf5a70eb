// libFuzzer target for the plain-INI reader and writer: any file content,
// then one value set. The value must read back as set (made one line, blanks
// at its ends dropped), and another key must keep its value, whatever the
// file held around them and whichever code page it was in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "settings/ini_document.h"

namespace {

using vantrel::settings::IniDocument;

QString AsOneLine(QString value) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QChar(0), QLatin1Char(' '));
    while (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t'))) {
        value.remove(0, 1);
    }
    while (value.endsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char('\t'))) {
        value.chop(1);
    }
    return value;
}

}  // namespace

// The first input byte splits the rest into the file and the value's UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QByteArray rest(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));
    const qsizetype split = rest.size() * data[0] / 256;
    const QByteArray file = rest.first(split);
    if (file.contains('\0')) {
        return 0;  // refused when a file is loaded
    }
    const QString value = QString::fromUtf8(rest.sliced(split));

    IniDocument doc = IniDocument::FromBytes(file);
    const std::optional<QString> other = doc.Value("Main", "IPAddr");
    doc.SetValue("Lua", "LuaCmd1", value);
    const IniDocument back = IniDocument::FromBytes(doc.ToBytes());
    if (back.Value("Lua", "LuaCmd1") != AsOneLine(value) || back.Value("Main", "IPAddr") != other) {
        std::abort();
    }
    return 0;
}
