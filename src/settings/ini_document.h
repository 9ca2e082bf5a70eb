// A plain Windows INI file, as users write it by hand and carry between
// machines: a value is the rest of its line with the blanks around it
// trimmed; nothing is escaped, unquoted or split into lists; section and key
// names compare without regard to case. Keys, sections and comments the
// program does not know stay where they are.
//
// Files come in UTF-8 or in the Chinese Windows code page (GBK): content that
// is valid UTF-8 is UTF-8, anything else GBK. A file is written back in the
// encoding it was read in, with its byte-order mark and its line ends (CR LF
// or LF); a new file is UTF-8 with LF.
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

namespace vantrel::settings {

enum class IniEncoding { Utf8, Gbk };

class IniDocument {
  public:
    IniDocument();
    ~IniDocument();
    IniDocument(IniDocument&&) noexcept;
    IniDocument& operator=(IniDocument&&) noexcept;

    static IniDocument FromBytes(const QByteArray& bytes);
    // A missing file gives an empty document; nothing when the file exists
    // but cannot be read or holds a zero byte (UTF-16, or no text at all),
    // so that a caller never writes over what it could not see.
    static std::optional<IniDocument> Load(const QString& path);

    // The value as the file holds it, or nothing when the key is absent. A
    // key given twice reads as its first line.
    std::optional<QString> Value(const char* section, const char* key) const;
    // Line breaks in `value` become blanks (a value is one line), and blanks
    // at its ends are dropped (they would not read back). A new key goes to
    // the end of its section, a new section to the end of the file. A value
    // the file's code page cannot hold turns the whole file into UTF-8.
    void SetValue(const char* section, const char* key, const QString& value);

    // Whether SetValue changed anything since the file was read.
    bool Modified() const;
    IniEncoding Encoding() const;
    QByteArray ToBytes() const;
    // Replaces the file in one step: a failed write leaves the old file.
    bool Save(const QString& path) const;

  private:
    // The same document, re-read as UTF-8.
    void ConvertToUtf8();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel::settings
