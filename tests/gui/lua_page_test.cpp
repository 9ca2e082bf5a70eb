// The Lua page by its controls: the Lua file shown and handed to the link
// with the slots its markers declare, the slots and the scratch box sent at
// once as GBK text, and the listener fed through a real socket.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QUdpSocket>

#include "frame/text_codec.h"
#include "lua/lua_listener.h"
#include "support/program_fixture.h"

namespace {

// Ports of these tests only; the listener's port is in the settings before it
// opens. Below the ephemeral range (32768-60999 here), so that no socket bound
// to port 0 elsewhere in a parallel run can hold them first.
constexpr int kListenPort = 31411;
// The listener tests use different ports, so a datagram sent in one test cannot turn up in the
// window of another.
constexpr int kBusyPort = 31412;
constexpr int kFloodPort = 31414;
// A port below 1024 that nothing on a test machine listens on.
constexpr int kLowPort = 1019;

// The literals in this source are UTF-8. The conversion uses the program's own codec, so a check
// built on it compares the page with that codec and not with independent bytes.
QByteArray Gbk(const char* utf8) {
    return vantrel::ToInstrumentText(QString::fromUtf8(utf8));
}

QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    // A file that cannot be written ends the whole run at once, since the tests after it would
    // fail for a misleading reason. The file is flushed and closed when f goes out of scope,
    // before a caller uses the path.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A Lua text padded with a comment to exactly `size` bytes.
QByteArray Padded(QByteArray text, qsizetype size) {
    // The fill is counted after the dashes are added, so the total comes out exact: 9 bytes of
    // text, 2 dashes and 32758 fill bytes make 32769. The text may be at most size - 2 bytes long.
    // The fill has no line end, so it stays one comment line.
    text += "--";
    text += QByteArray(size - text.size(), 'x');
    return text;
}

// The text of the message box the page opened, which is then closed.
QString TakeMessage(const WindowFixture& p) {
    // Without a box the result is a null string, so a comparison with QString() checks that no
    // message was shown. Deleting the box takes it out of the form's children at once, and the
    // next call cannot find the same message again.
    auto* box = p.form->findChild<QMessageBox*>(QStringLiteral("LuaMessageBox"));
    if (box == nullptr) {
        return {};
    }
    const QString text = box->text();
    delete box;
    return text;
}

// "1.打开文件" of the firmware group box with `path` typed into the shared
// open dialog.
void OpenFirmware(const WindowFixture& p, const QString& path) {
    // The timer is set before the click because the click does not return until the dialog is
    // closed. The callback runs in the event loop of the dialog, and the caller can check the
    // result right after this function.
    QTimer::singleShot(0, p.form.get(), [&p, path] {
        auto* dialog = p.Get<QFileDialog>("OpenDialog1");
        QVERIFY(dialog->isVisible());
        // Typing into the box deselects the file chosen last; setting its
        // text does not.
        dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))->clearSelection();
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
        // through the base still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(p.Get<QPushButton>("Button105"), Qt::LeftButton);
}

// The text of a 65H frame, empty when the frame is not a valid one.
QByteArray LuaText(const vantrel::AtOnceFrame& f) {
    const std::uint8_t* b = f.bytes.data();
    // Four bytes stand before the text, and a zero byte and two CRC bytes after it, so 7 bytes is
    // the shortest frame and means an empty text. The length is tested first, as the later tests
    // index from the end. A frame that fails gives the word "invalid", which differs from the
    // empty text of an empty command.
    if (f.length < 7 || b[1] != vantrel::reg::kFnLuaCommand ||
        !vantrel::frame::CrcValid(b, f.length) || b[f.length - 3] != 0) {
        return "invalid";
    }
    return QByteArray(reinterpret_cast<const char*>(b + 4), f.length - 7);
}

// Writes the sixteen slots as note|command joined by semicolons, so that one comparison covers
// them all and shows a slot filled by mistake. An empty slot reads as a single bar.
QString Slots(const WindowFixture& p) {
    QStringList s;
    for (int n = 1; n <= 16; ++n) {
        s << p.form->findChild<QLineEdit*>(QStringLiteral("EditLuaNote%1").arg(n))->text() + "|" +
                 p.form->findChild<QLineEdit*>(QStringLiteral("EditLua%1").arg(n))->text();
    }
    return s.join(QLatin1Char(';'));
}

}  // namespace

// The tests press the page's own buttons and look at what comes out: the message box through
// TakeMessage(), downloads in the inbox of the link, at-once commands through p.Frames(), and the
// output box. Taking tasks or frames empties their queue, so a later check sees what was queued
// since. Each test opens its own window, and the listener tests put their port into the settings
// beforehand.
class LuaPageTest : public QObject {
    Q_OBJECT

  private slots:
    void startTexts();
    void chosenFileIsShownUnlessTooLarge();
    void firmwareFileLeavesTheLuaPageAlone();
    void downloadHandsTheFileOverAndFillsTheSlots();
    void refusedDownloadChangesNothing();
    void utf8FileShowsAndKeepsItsSlotsAndSendsGbk();
    void slotButtonsSendTheirCommandsAsGbk();
    void scratchProgramAndClearBeforeRun();
    void refusedTextIsReportedAndNotSent();
    void listenerShowsDatagramsAsLines();
    void listenerThatCannotOpenSaysWhy();
    void floodIsReadInBoundedTurnsAndItsDropsToldInOneLine();
};

void LuaPageTest::startTexts() {
    WindowFixture p;
    QCOMPARE(p.Get<QPlainTextEdit>("MemoLua")->toPlainText(),
             QStringLiteral("printf(\"start lua\\r\\n\")"));
    // The two empty strings at the end of the list stand for two line ends after the last beep().
    QCOMPARE(p.Get<QPlainTextEdit>("MemoLuaTemp")->toPlainText().split('\n'),
             (QStringList{"print(\"test beep\")", "beep()", "delayms(200)", "beep()",
                          "delayus(200000)", "beep()", "", ""}));
    QVERIFY(p.Get<QCheckBox>("CheckBoxClear")->isChecked());
    QCOMPARE(p.Get<QCheckBox>("CheckBoxClear")->text(), QStringLiteral("执行前清屏"));
    QVERIFY(!p.Get<QCheckBox>("CheckBoxUDP777")->isChecked());
    QCOMPARE(p.Get<QCheckBox>("CheckBoxUDP777")->text(), QStringLiteral("打开UDP 监听端口777"));
    QCOMPARE(p.Get<QLabel>("LabelLuaEthernet")->text(),
             QStringLiteral("目前Lua只能在以太网连接下运行"));
    // Buttons 8, 13, 25 and 41 run slots 1, 6, 7 and 16; Button37 runs the scratch box.
    for (const char* name : {"Button8", "Button13", "Button25", "Button41", "Button37"}) {
        QCOMPARE(p.Get<QPushButton>(name)->text(), QStringLiteral("执行"));
    }
    QCOMPARE(p.Get<QPushButton>("Button32")->text(), QStringLiteral("打开文件"));
    QCOMPARE(p.Get<QPushButton>("Button34")->text(), QStringLiteral("下载Lua程序"));
    QCOMPARE(p.Get<QPushButton>("Button27")->text(), QStringLiteral("清屏"));

    // Entering either box lets MemoLua take Tab as text.
    auto* memo = p.Get<QPlainTextEdit>("MemoLua");
    QVERIFY(memo->tabChangesFocus());
    // The focus event is sent straight to the scratch box, so the check does not depend on the
    // window being active on the desktop. The flag that changes is the one of the other box,
    // MemoLua.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(p.Get<QPlainTextEdit>("MemoLuaTemp"), &in);
    QVERIFY(!memo->tabChangesFocus());
}

void LuaPageTest::chosenFileIsShownUnlessTooLarge() {
    WindowFixture p;
    // 32768 bytes is the largest file the page takes, and one byte more is refused. The size
    // counts bytes of the GBK text, where each of the two Chinese characters takes two.
    const QByteArray fits = Padded(Gbk("print(\"温度\")\r\n"), 32768);
    const QString fitsPath = WriteFile(p.dir, "fits.lua", fits);
    const QString bigPath = WriteFile(p.dir, "big.lua", Padded("print(1)\n", 32769));
    auto* path = p.Get<QLineEdit>("RichEditFileName");
    auto* memo = p.Get<QPlainTextEdit>("MemoLua");

    // Here the click returns with the dialog still open, unlike the firmware button, so the dialog
    // can be driven in line without a timer. An empty name cancels it.
    const auto choose = [&](const QString& file) {
        QTest::mouseClick(p.Get<QPushButton>("Button32"), Qt::LeftButton);
        auto* dialog = p.Get<QFileDialog>("OpenDialog1");
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->nameFilters(), QStringList{"*.lua"});
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
        }
    };
    choose(fitsPath);
    QCOMPARE(path->text(), fitsPath);
    // The text box gives its lines back joined by LF, so the CR LF of the file is replaced before
    // comparing.
    QCOMPARE(memo->toPlainText(), vantrel::FromInstrumentText(fits.constData(), 32768)
                                      .replace(QLatin1String("\r\n"), QLatin1String("\n")));
    QCOMPARE(TakeMessage(p), QString());

    choose(bigPath);
    QCOMPARE(TakeMessage(p), QStringLiteral("文件过大(>32K)"));
    // The refused file leaves the path and the text of the one before in place.
    QCOMPARE(path->text(), fitsPath);
    QVERIFY(memo->toPlainText().startsWith(QStringLiteral("print(\"温度\")")));

    choose(QString());  // cancelled
    QCOMPARE(path->text(), fitsPath);
    QCOMPARE(TakeMessage(p), QString());
    // Choosing only shows the file.
    QVERIFY(!p.Task().has_value());
}

void LuaPageTest::firmwareFileLeavesTheLuaPageAlone() {
    WindowFixture p;
    // 300000 bytes is far above the Lua limit of 32768, so it shows that this limit does not hold
    // for firmware. 2097153 is 2 * 1024 * 1024 + 1, one byte more than 2 MiB, and is refused.
    const struct {
        const char* name;
        qsizetype size;
        bool loaded;
    } images[] = {
        {"small.bin", 1024, true}, {"large.bin", 300000, true}, {"huge.bin", 2097153, false}};
    // All files are there before the dialog first lists the folder.
    for (const auto& image : images) {
        WriteFile(p.dir, image.name, QByteArray(image.size, '\x5a'));
    }
    const QString luaPath = WriteFile(p.dir, "a.lua", "--F01=n,c()\r\n");
    QTest::mouseClick(p.Get<QPushButton>("Button32"), Qt::LeftButton);
    auto* dialog = p.Get<QFileDialog>("OpenDialog1");
    dialog->selectFile(luaPath);
    static_cast<QDialog*>(dialog)->accept();
    auto* path = p.Get<QLineEdit>("RichEditFileName");
    auto* memo = p.Get<QPlainTextEdit>("MemoLua");
    auto* log = p.Get<QPlainTextEdit>("Memo1");
    QCOMPARE(path->text(), luaPath);
    // The Lua file is no firmware image.
    QCOMPARE(log->toPlainText(), QString());

    for (const auto& image : images) {
        // Cleared for each image, so that the comparison below sees the lines of this image alone.
        log->clear();
        OpenFirmware(p, p.dir.filePath(QLatin1String(image.name)));
        QCOMPARE(path->text(), luaPath);
        QCOMPARE(memo->toPlainText(), QStringLiteral("--F01=n,c()\n"));
        QCOMPARE(TakeMessage(p), QString());
        auto* box = p.form->findChild<QMessageBox*>(QStringLiteral("UpgradeFileBox"));
        // A box is expected just for the refused image. Deleting it keeps the next round from
        // finding it again, and deleting a null pointer does nothing.
        QCOMPARE(box != nullptr, !image.loaded);
        delete box;
        QCOMPARE(log->toPlainText(), image.loaded ? QStringLiteral("已打开固件文件：%1，%2字节")
                                                        .arg(QLatin1String(image.name))
                                                        .arg(image.size)
                                                  : QString());
    }
    // Neither the download nor the saved path has changed.
    QTest::mouseClick(p.Get<QPushButton>("Button34"), Qt::LeftButton);
    vantrel::QueuedTask task;
    std::vector<std::uint8_t> sent;
    QVERIFY(p.link.inbox.TakeTask(task, sent));
    // The Lua file is 13 bytes long: 11 for the marker line and 2 for CR LF. This length shows
    // that the download still reads the Lua file and not the image opened last.
    QCOMPARE(sent.size(), std::size_t{13});
    QCOMPARE(p.Get<QLineEdit>("EditLuaNote1")->text(), QStringLiteral("n"));
    // Closing the form writes the settings, so the file is read after it.
    p.form->close();
    QCOMPARE(QSettings(p.IniPath(), QSettings::IniFormat).value(QStringLiteral("Lua/FileName1")),
             luaPath);
}

void LuaPageTest::downloadHandsTheFileOverAndFillsTheSlots() {
    WindowFixture p;
    // The file declares no slot 5, so this old command has to be gone after the download.
    p.Get<QLineEdit>("EditLua5")->setText(QStringLiteral("old()"));
    // The markers cover the edge cases: the note ends at the first comma, so "a,b,c" gives note
    // "a" and command "b,c"; a third dash in front does not matter; an empty note is allowed. The
    // padding brings the file to the full 32768 bytes.
    const QByteArray file = Padded(Gbk("--F01=测试GPIO功能,test_gpio()\r\n"
                                       "function test_gpio() print(1) end\r\n"
                                       "---F03=a,b,c\r\n"
                                       "--F16=,print(1)\r\n"),
                                   32768);
    p.Get<QLineEdit>("RichEditFileName")->setText(WriteFile(p.dir, "slots.lua", file));
    QTest::mouseClick(p.Get<QPushButton>("Button34"), Qt::LeftButton);

    vantrel::QueuedTask task;
    std::vector<std::uint8_t> sent;
    QVERIFY(p.link.inbox.TakeTask(task, sent));
    QCOMPARE(task.QueuedTaskCode, vantrel::kTaskLuaDownload);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sent.data()), qsizetype(sent.size())), file);
    QVERIFY(p.Get<QPlainTextEdit>("MemoLua")->toPlainText().startsWith(
        QStringLiteral("--F01=测试GPIO功能,test_gpio()\nfunction")));
    // Slot 2 has no marker and appears as a bare bar between the first and the third. The loop
    // adds the twelve empty slots 4 to 15.
    QString expected = QStringLiteral("测试GPIO功能|test_gpio();|;a|b,c");
    for (int n = 4; n <= 15; ++n) {
        expected += QStringLiteral(";|");
    }
    expected += QStringLiteral(";|print(1)");
    QCOMPARE(Slots(p), expected);

    // An empty file goes to the link as an empty download.
    p.Get<QLineEdit>("RichEditFileName")->setText(WriteFile(p.dir, "empty.lua", {}));
    QTest::mouseClick(p.Get<QPushButton>("Button34"), Qt::LeftButton);
    QVERIFY(p.link.inbox.TakeTask(task, sent));
    QCOMPARE(task.QueuedTaskCode, vantrel::kTaskLuaDownload);
    // No bytes is still a valid download: the task is queued, and all sixteen slots are emptied
    // because the file declares none.
    QVERIFY(sent.empty());
    QCOMPARE(Slots(p), QStringList(16, QStringLiteral("|")).join(QLatin1Char(';')));
}

void LuaPageTest::refusedDownloadChangesNothing() {
    WindowFixture p;
    // The big file also declares slot 2. If the page read the markers before it checked the size,
    // the comparison of the slots would show it. The folder exists but cannot be read as a file,
    // so it gives the same message as a missing one.
    const struct {
        const char* what;
        QString file;
        QString message;
    } cases[] = {
        {"32769 bytes", WriteFile(p.dir, "big.lua", Padded("--F02=n,c()\n", 32769)),
         QStringLiteral("文件过大(>32K)")},
        {"missing", p.dir.filePath(QStringLiteral("gone.lua")), QStringLiteral("文件打开失败")},
        {"a folder", p.dir.path(), QStringLiteral("文件打开失败")},
    };
    for (const auto& c : cases) {
        // Taken anew for each case, so a change is put down to the case that made it.
        const QString slotsBefore = Slots(p);
        const QString memoBefore = p.Get<QPlainTextEdit>("MemoLua")->toPlainText();
        p.Get<QLineEdit>("RichEditFileName")->setText(c.file);
        QTest::mouseClick(p.Get<QPushButton>("Button34"), Qt::LeftButton);
        QCOMPARE(TakeMessage(p), c.message);
        QVERIFY2(!p.Task().has_value(), c.what);
        QCOMPARE(Slots(p), slotsBefore);
        QCOMPARE(p.Get<QPlainTextEdit>("MemoLua")->toPlainText(), memoBefore);
        QCOMPARE(p.Get<QLineEdit>("RichEditFileName")->text(), c.file);
    }
}

void LuaPageTest::utf8FileShowsAndKeepsItsSlotsAndSendsGbk() {
    WindowFixture p;
    // As an editor saves it today: UTF-8 without a mark.
    const QByteArray file("--F01=测试GPIO功能,print(\"温度\")\r\nprint(\"开始\")\r\n");
    p.Get<QLineEdit>("RichEditFileName")->setText(WriteFile(p.dir, "utf8.lua", file));
    QTest::mouseClick(p.Get<QPushButton>("Button34"), Qt::LeftButton);
    vantrel::QueuedTask task;
    std::vector<std::uint8_t> sent;
    QVERIFY(p.link.inbox.TakeTask(task, sent));
    // The file's own bytes are downloaded.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sent.data()), qsizetype(sent.size())), file);
    // The box shows the text decoded from UTF-8, while the download above carried the bytes
    // unchanged.
    QCOMPARE(p.Get<QPlainTextEdit>("MemoLua")->toPlainText(),
             QStringLiteral("--F01=测试GPIO功能,print(\"温度\")\nprint(\"开始\")\n"));
    QCOMPARE(p.Get<QLineEdit>("EditLuaNote1")->text(), QStringLiteral("测试GPIO功能"));
    QCOMPARE(p.Get<QLineEdit>("EditLua1")->text(), QStringLiteral("print(\"温度\")"));
    // The slot runs as GBK.
    QTest::mouseClick(p.Get<QPushButton>("Button8"), Qt::LeftButton);
    const std::vector<vantrel::AtOnceFrame> frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    // The command was typed in as UTF-8 by the file but leaves as GBK, since a slot is encoded
    // when it is sent.
    QCOMPARE(LuaText(frames[0]), Gbk("print(\"温度\")"));

    p.form->close();
    // The file is read as bytes and not through QSettings, which would hide how a value is
    // written. The line ends on both sides of the expected text pin the whole line, so added
    // quotes or escapes would fail the check.
    QFile ini(p.IniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray saved = ini.readAll();
    QVERIFY2(saved.contains("\nLuaNote1=测试GPIO功能\n") &&
                 saved.contains("\nLuaCmd1=print(\"温度\")\n"),
             saved.constData());
}

void LuaPageTest::slotButtonsSendTheirCommandsAsGbk() {
    WindowFixture p;
    // The button numbers have gaps, so the table gives the order: entry n - 1 runs slot n.
    const char* const buttons[] = {"Button8",  "Button9",  "Button10", "Button11",
                                   "Button12", "Button13", "Button25", "Button26",
                                   "Button28", "Button33", "Button35", "Button36",
                                   "Button38", "Button39", "Button40", "Button41"};
    for (int n = 1; n <= 16; ++n) {
        // Each slot gets a text with its own number, so a button wired to the wrong slot sends a
        // text that does not match.
        p.Get<QLineEdit>(qPrintable(QStringLiteral("EditLua%1").arg(n)))
            ->setText(QStringLiteral("print(\"槽%1\")").arg(n));
    }
    p.Get<QLineEdit>("EditLua4")->clear();
    for (int n = 1; n <= 16; ++n) {
        QTest::mouseClick(p.Get<QPushButton>(buttons[n - 1]), Qt::LeftButton);
        const std::vector<vantrel::AtOnceFrame> frames = p.Frames();
        // One click gives exactly one frame. The frames are taken inside the loop, so none is left
        // over for the next button.
        QCOMPARE(frames.size(), std::size_t{1});
        // An empty command goes out as an empty text.
        const QByteArray expected =
            n == 4 ? QByteArray()
                   : vantrel::ToInstrumentText(QStringLiteral("print(\"槽%1\")").arg(n));
        QCOMPARE(LuaText(frames[0]), expected);
    }
}

void LuaPageTest::scratchProgramAndClearBeforeRun() {
    WindowFixture p;
    auto* out = p.Get<QPlainTextEdit>("MemoLuaOut");
    p.Get<QPlainTextEdit>("MemoLuaTemp")->setPlainText(QStringLiteral("print(\"温度\")\nbeep()"));
    // Puts a line into the output box, so that it can be seen whether a run clears it. The box for
    // clearing starts ticked, and the first run therefore leaves the output empty.
    p.reports.Report(
        vantrel::report::LogLine{vantrel::LogTarget::LuaOut, QStringLiteral("下载成功")});
    QTest::mouseClick(p.Get<QPushButton>("Button37"), Qt::LeftButton);
    std::vector<vantrel::AtOnceFrame> frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    // Two bytes for each Chinese character, lines joined by CR LF.
    QCOMPARE(LuaText(frames[0]), QByteArray("print(\"\xce\xc2\xb6\xc8\")\r\nbeep()"));
    QCOMPARE(out->toPlainText(), QString());

    p.Get<QCheckBox>("CheckBoxClear")->setChecked(false);
    p.reports.Report(
        vantrel::report::LogLine{vantrel::LogTarget::LuaOut, QStringLiteral("下载成功")});
    // Slot 1 is empty here, yet the click still sends a frame. With the clearing switched off, the
    // line reported before stays.
    QTest::mouseClick(p.Get<QPushButton>("Button8"), Qt::LeftButton);
    QCOMPARE(p.Frames().size(), std::size_t{1});
    QCOMPARE(out->toPlainText(), QStringLiteral("下载成功"));

    // This button clears whatever the tick box says, and it sends nothing.
    QTest::mouseClick(p.Get<QPushButton>("Button27"), Qt::LeftButton);
    QCOMPARE(out->toPlainText(), QString());
    QVERIFY(p.Frames().empty());
}

void LuaPageTest::refusedTextIsReportedAndNotSent() {
    WindowFixture p;
    auto* out = p.Get<QPlainTextEdit>("MemoLuaOut");
    // The limit is 2032 bytes of GBK text, not characters: 1017 characters of two bytes make 2034
    // and are refused, though 1017 alone would fit. The last text is short but holds a character
    // that GBK does not have.
    const struct {
        QString text;
        QString says[2];
    } cases[] = {
        {QString(2033, QLatin1Char('x')), {QStringLiteral("过长"), QStringLiteral("2033")}},
        // 1017 characters, 2034 bytes.
        {QStringLiteral("测").repeated(1017), {QStringLiteral("过长"), QStringLiteral("2034")}},
        {QStringLiteral("print(\"\U0001F600\")"),
         {QStringLiteral("GBK"), QStringLiteral("\U0001F600")}},
    };
    for (const auto& c : cases) {
        p.Get<QLineEdit>("EditLua2")->setText(c.text);
        QTest::mouseClick(p.Get<QPushButton>("Button9"), Qt::LeftButton);
        QVERIFY(p.Frames().empty());
        // Cleared first, then told why nothing was sent.
        QCOMPARE(out->blockCount(), 1);
        // The message has to name the cause and also the figure or the character that caused it.
        QVERIFY2(out->toPlainText().contains(c.says[0]) && out->toPlainText().contains(c.says[1]),
                 qPrintable(out->toPlainText()));
    }
    // Exactly at the limit, this text goes out.
    p.Get<QLineEdit>("EditLua2")->setText(QString(2032, QLatin1Char('x')));
    QTest::mouseClick(p.Get<QPushButton>("Button9"), Qt::LeftButton);
    QCOMPARE(p.Frames().size(), std::size_t{1});

    // More commands than wait to be sent: the ones refused say so.
    constexpr int kClicks = 64;
    // No frame is taken between the clicks, so they pile up until the queue is full and the rest
    // are refused.
    for (int i = 0; i < kClicks; ++i) {
        QTest::mouseClick(p.Get<QPushButton>("Button9"), Qt::LeftButton);
    }
    QVERIFY(p.Frames().size() < std::size_t{kClicks});
    // Each click clears the box first, so one message remains however many were refused, and the
    // last click is among the refused.
    QCOMPARE(out->toPlainText(), QStringLiteral("Lua程序未发送：等待发送的请求过多"));
}

void LuaPageTest::listenerShowsDatagramsAsLines() {
    // The callback fills in the settings before the window is built, so the port is already in the
    // caption of the tick box.
    WindowFixture p(
        [](QSettings& ini) { ini.setValue(QStringLiteral("Lua/ListenPort"), kListenPort); });
    auto* listen = p.Get<QCheckBox>("CheckBoxUDP777");
    auto* out = p.Get<QPlainTextEdit>("MemoLuaOut");
    QCOMPARE(listen->text(), QStringLiteral("打开UDP 监听端口%1").arg(kListenPort));
    QTest::mouseClick(listen, Qt::LeftButton);
    QVERIFY(listen->isChecked());
    QCOMPARE(out->document()->lastBlock().text(),
             QStringLiteral("UDP %1监听端口已打开").arg(kListenPort));

    QUdpSocket sender;
    const auto send = [&](const QByteArray& d) {
        QCOMPARE(sender.writeDatagram(d, QHostAddress::LocalHost, kListenPort), d.size());
    };
    // The marker "end" is part of each expected text and joins a line still open, as in "x\nzend".
    // A CR LF split over two datagrams makes one line end, while a lone CR makes one by itself. Of
    // 5000 bytes the first 4096 show. After a zero byte the rest of the line is dropped but its
    // end still counts. The explicit length 7 is needed because a plain C string would stop at
    // that zero.
    const struct {
        const char* what;
        std::vector<QByteArray> datagrams;
        QString shown;
    } cases[] = {
        {"one line in three datagrams", {"abc", "def", "\r\n"}, "abcdef\nend"},
        {"two lines in one", {"x\r\ny\r\n"}, "x\ny\nend"},
        {"CR, then LF and more", {"x\r", "\nz"}, "x\nzend"},
        {"first 4096 bytes only", {QByteArray(5000, 'a')}, QString(4096, 'a') + "end"},
        {"zero byte in the middle", {QByteArray("ab\0cd\r\n", 7)}, "ab\nend"},
        {"bare CR, then not LF", {"x\r", "y\r\n"}, "x\ny\nend"},
        {"GBK", {Gbk("温度：25℃\r\n")}, QStringLiteral("温度：25℃\nend")},
        {"UTF-8", {QByteArray("温度：25℃\r\n")}, QStringLiteral("温度：25℃\nend")},
    };
    for (const auto& c : cases) {
        // The previous marker ended its line, so each case starts with an empty box and no open
        // line.
        QTest::mouseClick(p.Get<QPushButton>("Button27"), Qt::LeftButton);
        for (const QByteArray& d : c.datagrams) {
            send(d);
        }
        // The last datagram shows on every path, so every earlier one has been read.
        send("end\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(out->toPlainText(), c.shown, 5000);
    }

    // A line still open when the box is cleared: its rest is a line of its own.
    QTest::mouseClick(p.Get<QPushButton>("Button27"), Qt::LeftButton);
    send("abc");
    QTRY_COMPARE_WITH_TIMEOUT(out->toPlainText(), QStringLiteral("abc"), 5000);
    QTest::mouseClick(p.Get<QPushButton>("Button27"), Qt::LeftButton);
    send("def\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(out->toPlainText(), QStringLiteral("def"), 5000);
    // An empty printed line stays a line, also as the box's first.
    QTest::mouseClick(p.Get<QPushButton>("Button27"), Qt::LeftButton);
    send("\r\n");
    send("g\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(out->toPlainText(), QStringLiteral("\ng"), 5000);

    QTest::mouseClick(listen, Qt::LeftButton);
    QCOMPARE(out->document()->lastBlock().text(),
             QStringLiteral("UDP %1监听端口已关闭").arg(kListenPort));
    // The port is free again.
    QUdpSocket probe;
    // An exclusive bind fails while another socket holds the port, so success shows that the
    // listener has let it go.
    QVERIFY(probe.bind(QHostAddress::AnyIPv4, kListenPort, QAbstractSocket::DontShareAddress));
}

void LuaPageTest::listenerThatCannotOpenSaysWhy() {
    {
        // The port is taken before the page tries it. The inner block releases it, together with
        // the first window, before the second half of the test.
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, kBusyPort, QAbstractSocket::DontShareAddress));
        WindowFixture p(
            [](QSettings& ini) { ini.setValue(QStringLiteral("Lua/ListenPort"), kBusyPort); });
        QTest::mouseClick(p.Get<QCheckBox>("CheckBoxUDP777"), Qt::LeftButton);
        const QString message = TakeMessage(p);
        // The opening words come to 18 characters with a five-digit port, so a size above 20 means
        // that a reason follows them. The setcap advice must be absent, as rights are not the
        // trouble here.
        QVERIFY2(message.startsWith(QStringLiteral("UDP %1监听端口打开失败：").arg(kBusyPort)) &&
                     message.size() > 20 && !message.contains(QLatin1String("setcap")),
                 qPrintable(message));
        QVERIFY(
            !p.Get<QPlainTextEdit>("MemoLuaOut")->toPlainText().contains(QStringLiteral("已打开")));
        // The click ticked the box, and the failure has to take the tick back.
        QVERIFY(!p.Get<QCheckBox>("CheckBoxUDP777")->isChecked());
    }
    // A low port: refused to an ordinary user (the message says what to do),
    // open to one allowed to use it.
    QUdpSocket probe;
    // Whether a low port may be opened depends on the user and the system, so the test tries it
    // first and then expects the same outcome from the page. The probe is closed before the window
    // is built; left open, it would itself block the port.
    const bool allowed =
        probe.bind(QHostAddress::AnyIPv4, kLowPort, QAbstractSocket::DontShareAddress);
    const bool refused = !allowed && probe.error() == QAbstractSocket::SocketAccessError;
    probe.close();
    WindowFixture p(
        [](QSettings& ini) { ini.setValue(QStringLiteral("Lua/ListenPort"), kLowPort); });
    QTest::mouseClick(p.Get<QCheckBox>("CheckBoxUDP777"), Qt::LeftButton);
    const QString message = TakeMessage(p);
    if (allowed) {
        QCOMPARE(message, QString());
        QCOMPARE(p.Get<QPlainTextEdit>("MemoLuaOut")->document()->lastBlock().text(),
                 QStringLiteral("UDP %1监听端口已打开").arg(kLowPort));
    } else if (refused) {
        // For lack of rights the message offers two ways out: another port in the settings, or the
        // capability for low ports.
        QVERIFY2(message.contains(QLatin1String("ListenPort")) &&
                     message.contains(QLatin1String("setcap 'cap_net_bind_service=+ep'")),
                 qPrintable(message));
    } else {
        QVERIFY(!message.isEmpty());  // taken by another program: its error
    }
}

void LuaPageTest::floodIsReadInBoundedTurnsAndItsDropsToldInOneLine() {
    WindowFixture p(
        [](QSettings& ini) { ini.setValue(QStringLiteral("Lua/ListenPort"), kFloodPort); });
    auto* out = p.Get<QPlainTextEdit>("MemoLuaOut");
    QTest::mouseClick(p.Get<QCheckBox>("CheckBoxUDP777"), Qt::LeftButton);
    QTest::mouseClick(p.Get<QPushButton>("Button27"), Qt::LeftButton);
    // Sent while the page reads nothing: they wait at the socket, as many
    // as its buffer holds (more than one turn shows).
    constexpr int kSent = 1000;
    QUdpSocket sender;
    for (int i = 0; i < kSent; ++i) {
        // The expected size is the digits plus CR LF, so datagram 10 has 4 bytes. Nothing in this
        // loop lets the window handle events, so the page reads none of them yet.
        QCOMPARE(sender.writeDatagram(QByteArray::number(i) + "\r\n", QHostAddress::LocalHost,
                                      kFloodPort),
                 qint64{QByteArray::number(i).size() + 2});
    }
    // One turn of the handler shows the oldest batch and returns.
    p.form->IdUDPServer1UDPRead();
    const QStringList shown = out->toPlainText().split(QLatin1Char('\n'));
    // Each datagram is one full line, so the number of lines equals the number of datagrams shown.
    // They come oldest first, from 0 to kShownPerTurn - 1.
    QCOMPARE(shown.size(), vantrel::lua::kShownPerTurn);
    QCOMPARE(shown.front(), QStringLiteral("0"));
    QCOMPARE(shown.back(), QString::number(vantrel::lua::kShownPerTurn - 1));
    // The rest of the flood is told in one line.
    const QRegularExpression told(
        QStringLiteral("^UDP %1监听端口：数据来得过快，(\\d+)个数据报未显示$").arg(kFloodPort));
    // Waiting lets the event loop run, in which the page reads what is left at the socket.
    QTRY_VERIFY_WITH_TIMEOUT(told.match(out->document()->lastBlock().text()).hasMatch(), 5000);
    const QRegularExpressionMatch m = told.match(out->document()->lastBlock().text());
    // The count may be below 1000 less the lines shown, because the system drops datagrams that
    // its buffer cannot hold, and the page never sees those.
    QVERIFY(m.captured(1).toInt() > 0 && m.captured(1).toInt() <= kSent - shown.size());
    // The batch and one line more: the rest of the flood adds neither further datagrams nor a
    // second notice.
    QCOMPARE(out->blockCount(), vantrel::lua::kShownPerTurn + 1);
    // And the listener goes on.
    QCOMPARE(sender.writeDatagram("end\r\n", QHostAddress::LocalHost, kFloodPort), qint64{5});
    QTRY_COMPARE_WITH_TIMEOUT(out->document()->lastBlock().text(), QStringLiteral("end"), 5000);
}

QTEST_MAIN(LuaPageTest)
#include "lua_page_test.moc"
