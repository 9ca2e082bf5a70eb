// app.ini through the main window: a file written by hand shows verbatim in
// the controls and comes back from a close byte for byte; an edit in the
// window keeps the rest of the file, its code page and its line ends.

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "Unitmain.h"
#include "Unitthread.h"

namespace {

// "测试" in GBK.
const QByteArray kTestGbk("\xb2\xe2\xca\xd4");

// Every key the program writes, with Windows line ends, a GBK note, values
// an escaping reader would damage, and lines of the user's own.
QByteArray HandWritten() {
    QByteArrayList lines = {"; written by hand",
                            "[Main]",
                            "CommInterface=0",
                            "IPAddr=127.0.0.7, 10.0.0.1",
                            "UDPPort=30010",
                            "SerialPortNo=3",
                            "Mine=a; b",
                            "BroadcastAddr=127.255.255.255",
                            "SerialPortPath=",
                            "NoAnswerLimit=5",
                            "Ch1Measurements=rms_v,frequency_hz",
                            "Ch2Measurements=",
                            "SaveFolder=",
                            "HistoryMeters=ch1_voltage_v,ch2_voltage_v",
                            "Language=en",
                            "[Lua]",
                            "FileName1=C:\\new\\test.lua",
                            "LuaCmd1=print(\"hello\")",
                            "LuaCmd2=gpio(1, 2)"};
    // Commands 1 and 2 are already in the list above, so this adds the 14 empty ones that remain.
    for (int n = 3; n <= 16; ++n) {
        lines << "LuaCmd" + QByteArray::number(n) + "=";
    }
    // The raw GBK bytes are not valid UTF-8, so the file can't be read correctly under that
    // encoding.
    lines << "LuaNote1=GPIO" + kTestGbk;
    for (int n = 2; n <= 16; ++n) {
        lines << "LuaNote" + QByteArray::number(n) + "=";
    }
    lines << "ListenPort=777"
          << "; the end";
    // join puts line ends only between the lines, so the last line needs its own.
    return lines.join("\r\n") + "\r\n";
}

// The name must belong to a line edit in the form: the result of findChild is used without a null
// check.
QString Text(const TForm1& form, const QString& name) {
    return form.findChild<QLineEdit*>(name)->text();
}

}  // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void handWrittenFileShowsVerbatimAndIsWrittenBackUnchanged();
    void anEditKeepsTheRestOfTheFile();

  private:
    // A file that can't be opened gives an empty array, which then fails the caller's comparison.
    QByteArray Bytes() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // WriteOnly truncates, so nothing from an earlier test remains; leaving the function closes
    // the file before a form reads it.
    void Put(const QByteArray& bytes) const {
        QFile f(path_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // Must stay above path_, whose initializer uses it. Both tests share this one file, so each
    // starts with Put.
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("app.ini"));
};

void SettingsWindowTest::handWrittenFileShowsVerbatimAndIsWrittenBackUnchanged() {
    Put(HandWritten());
    LinkShared link;
    TForm1 form(link, path_);
    // The file holds single backslashes: a reader that unescapes would turn \n and \t here into a
    // newline and a tab.
    QCOMPARE(Text(form, QStringLiteral("RichEditFileName")), QStringLiteral("C:\\new\\test.lua"));
    // The comma must stay part of one value, not split it into a list.
    QCOMPARE(Text(form, QStringLiteral("EditVantrelIPAddr")),
             QStringLiteral("127.0.0.7, 10.0.0.1"));
    QCOMPARE(Text(form, QStringLiteral("EditLua1")), QStringLiteral("print(\"hello\")"));
    QCOMPARE(Text(form, QStringLiteral("EditLua2")), QStringLiteral("gpio(1, 2)"));
    QCOMPARE(Text(form, QStringLiteral("EditLuaNote1")), QStringLiteral("GPIO测试"));
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("ComboBoxCommPort"))->currentIndex(), 0);
    form.close();
    // Compared while the form still exists, so the close itself must leave the file right, not the
    // destructor.
    QCOMPARE(Bytes(), HandWritten());
}

void SettingsWindowTest::anEditKeepsTheRestOfTheFile() {
    Put(HandWritten());
    {
        // The block destroys this form, and then its link, before a second window reads the file.
        LinkShared link;
        TForm1 form(link, path_);
        form.findChild<QLineEdit*>(QStringLiteral("EditLuaNote2"))
            ->setText(QStringLiteral("测试 2"));
        form.close();
    }
    const QByteArray bytes = Bytes();
    // The line ends on both sides pin the whole line. In GBK the two characters take four bytes;
    // UTF-8 would take six.
    QVERIFY(bytes.contains("\r\nLuaNote2=" + kTestGbk + " 2\r\n"));
    QVERIFY(bytes.contains("\r\nLuaNote1=GPIO" + kTestGbk + "\r\n"));
    QVERIFY(bytes.contains("; written by hand\r\n"));
    QVERIFY(bytes.contains("\r\nMine=a; b\r\n"));
    QVERIFY(bytes.endsWith("\r\n; the end\r\n"));
    // Equal counts mean no bare newline: of the 51 lines, one ending in \n alone would give 51
    // against 50.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

    // A fresh window must decode the edited note back to the same text.
    LinkShared link;
    TForm1 form(link, path_);
    QCOMPARE(Text(form, QStringLiteral("EditLuaNote2")), QStringLiteral("测试 2"));
    QCOMPARE(Text(form, QStringLiteral("EditLua1")), QStringLiteral("print(\"hello\")"));
}

QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
