// The outputs: the generator block sent at once, the DC, TVCC and clock
// writes queued, and values that do not fit their register refused.

#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "support/program_fixture.h"

namespace reg = vantrel::reg;

namespace {

using Words = std::vector<std::uint16_t>;

// Registers hold 16 bits, so a negative level is compared in its two's complement form: -5000
// becomes 65536 - 5000 = 60536.
std::uint16_t U16(int v) {
    return static_cast<std::uint16_t>(v);
}

// The generator blocks sent at once since the last call.
std::vector<Words> GeneratorBlocks(WindowFixture& p) {
    // One entry per frame, in sending order, so comparing the whole result checks how many blocks
    // went out as well as their words. The frames are used up by the call: a later check sees only
    // what was sent after this one.
    std::vector<Words> blocks;
    for (const vantrel::AtOnceFrame& f : p.Frames()) {
        blocks.push_back(WriteWords(f, reg::kGeneratorBlock));
    }
    return blocks;
}

// The error boxes the window shows; closes them.
QStringList TakeErrors(WindowFixture& p) {
    QStringList texts;
    // Boxes are found by object name among the window's children. findChildren returns a list of
    // its own, so deleting a box inside the loop does not disturb the iteration.
    for (QMessageBox* box : p.form->findChildren<QMessageBox*>(QStringLiteral("OutputErrorBox"))) {
        texts << box->text();
        box->close();
        // Deleted at once and not with deleteLater: a box still waiting for the event loop would
        // remain a child of the window and be counted again by the next call.
        delete box;
    }
    return texts;
}

// Picks a row as a user would. setCurrentIndex from code does not emit activated, which Qt keeps
// for user choices, so the signal is emitted by hand. That also makes the choice count when the
// row is already the current one.
void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

}  // namespace

// Each test builds its own WindowFixture, so no box text, queued write or error box passes from
// one test to the next. Results are read in three places: Frames() for generator blocks, Task()
// for queued register writes and TakeErrors() for refusals. All three use up what they return, so
// the order of the checks within a test matters.
class OutputsPageTest : public QObject {
    Q_OBJECT

  private slots:
    void generatorStartChangeStop();
    void generatorBlockFromTheBoxes_data();
    void generatorBlockFromTheBoxes();
    void generatorTypingWhileOn();
    void generatorLevelsOutsideTheirRegisterAreRefused();
    void dcValueButtonsAndEdits_data();
    void dcValueButtonsAndEdits();
    void tvccList();
    void clockSyncQueuesTheTimeAndAsksForTheReport();
    void refusedWritesAreShownAndLeaveNoReportBehind();
};

void OutputsPageTest::generatorStartChangeStop() {
    WindowFixture p;
    auto* state = p.Get<QLabel>("LabelDacState");
    // The blocks expected below follow from these start-up texts. After the wave type come the two
    // levels, offset - Vpp / 2 and offset + Vpp / 2, here 0 - 5000 and 0 + 5000. Then come the
    // frequency in two words, high word first, the duty, the count in two words (0 for endless
    // output) and the run flag.
    QCOMPARE(p.Get<QComboBox>("ComboBoxWaveType")->currentText(), QStringLiteral("1-正弦波"));
    QCOMPARE(p.Get<QComboBox>("ComboBoxDacVpp")->currentText(), QStringLiteral("10000"));
    QCOMPARE(p.Get<QComboBox>("ComboBoxDacOffset")->currentText(), QStringLiteral("0"));
    QCOMPARE(p.Get<QComboBox>("ComboBoxSqrFreq")->currentText(), QStringLiteral("1000"));
    QCOMPARE(p.Get<QComboBox>("ComboBoxDuty")->currentText(), QStringLiteral("50"));
    QCOMPARE(p.Get<QComboBox>("ComboBoxSqrCount")->currentText(),
             QStringLiteral("无限（循环输出）"));
    QCOMPARE(p.Get<QLabel>("LabelDacVpp")->text(), QStringLiteral("幅度Vpp(mV)："));
    QCOMPARE(p.Get<QLabel>("LabelDacOff")->text(), QStringLiteral("直流偏移(mV)："));
    QCOMPARE(state->text(), QStringLiteral("输出关闭"));

    // Off: a change sends nothing, and start-up sent nothing either.
    auto* freq = p.Get<QComboBox>("ComboBoxSqrFreq");
    freq->setCurrentIndex(11);
    QVERIFY(p.Frames().empty());

    // Back to "1000" before the start, so the first block must carry the frequency shown at that
    // moment.
    freq->setCurrentIndex(10);
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStart"), Qt::LeftButton);
    QCOMPARE(GeneratorBlocks(p),
             (std::vector<Words>{{1, 1, U16(-5000), 5000, 0, 1000, 50, 0, 0, 1}}));
    QCOMPARE(state->text(), QStringLiteral("输出已打开"));
    // The Tag property holds the on/off state as a number beside the text: 1 while the output is
    // on, 0 after a stop.
    QCOMPARE(state->property("Tag").toInt(), 1);

    // On: every box's change re-sends the whole block with the run flag 1.
    freq->setCurrentIndex(11);  // "2000"
    QCOMPARE(GeneratorBlocks(p),
             (std::vector<Words>{{1, 1, U16(-5000), 5000, 0, 2000, 50, 0, 0, 1}}));
    // Only the wave type word differs from the block before; the 2000 Hz chosen earlier must still
    // be in it.
    p.Get<QComboBox>("ComboBoxWaveType")->setCurrentIndex(2);
    QCOMPARE(GeneratorBlocks(p),
             (std::vector<Words>{{1, 2, U16(-5000), 5000, 0, 2000, 50, 0, 0, 1}}));

    // Stop: the current settings with the run flag 0, not zeros.
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStop"), Qt::LeftButton);
    QCOMPARE(GeneratorBlocks(p),
             (std::vector<Words>{{1, 2, U16(-5000), 5000, 0, 2000, 50, 0, 0, 0}}));
    QCOMPARE(state->text(), QStringLiteral("输出已关闭"));
    QCOMPARE(state->property("Tag").toInt(), 0);
    // After a stop, box changes are silent again, as they were before the first start.
    freq->setCurrentIndex(12);
    QVERIFY(p.Frames().empty());
}

// Each row changes one box and names the words of the block that must follow from it; the other
// boxes keep their start-up values.
void OutputsPageTest::generatorBlockFromTheBoxes_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("word");  // offset from 0x0100
    QTest::addColumn<Words>("expected");
    // The amplitude stays at 10000, so the levels are -10000 - 5000 = -15000 and -10000 + 5000 =
    // -5000.
    QTest::newRow("levels below zero") << "ComboBoxDacOffset"
                                       << "-10000" << 2 << Words{U16(-15000), U16(-5000)};
    // 101 / 2 is cut to 50 before it is subtracted and added, so the levels lie 100 mV apart, not
    // 101.
    QTest::newRow("odd amplitude halves truncate") << "ComboBoxDacVpp"
                                                   << "101" << 2 << Words{U16(-50), 50};
    // 250000 = 3 * 65536 + 53392, high word first.
    QTest::newRow("frequency above 16 bits") << "ComboBoxSqrFreq"
                                             << "250000" << 4 << Words{3, 53392};
    // A wave type text that is not one of the numbered entries is written as 255 and is not
    // refused.
    QTest::newRow("typed wave type") << "ComboBoxWaveType"
                                     << "sine" << 1 << Words{255};
    QTest::newRow("wave count") << "ComboBoxSqrCount"
                                << "3" << 7 << Words{0, 3};
    // The count is split like the frequency: 70000 = 1 * 65536 + 4464.
    QTest::newRow("typed wave count") << "ComboBoxSqrCount"
                                      << "70000" << 7 << Words{1, 4464};
}

void OutputsPageTest::generatorBlockFromTheBoxes() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(int, word);
    QFETCH(Words, expected);
    WindowFixture p;
    // The output is still off here, so setting the text sends nothing and the click accounts for
    // the only block.
    p.form->findChild<QComboBox*>(box)->setEditText(text);
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStart"), Qt::LeftButton);
    const std::vector<Words> blocks = GeneratorBlocks(p);
    QCOMPARE(blocks.size(), std::size_t{1});
    // QCOMPARE leaves the test when it fails, so the range taken below and the read of word 9 stay
    // inside the block. The furthest row ends at word 7 + 2 = 9.
    QCOMPARE(blocks[0].size(), std::size_t{10});
    const Words got(blocks[0].begin() + word,
                    blocks[0].begin() + word + static_cast<std::ptrdiff_t>(expected.size()));
    QCOMPARE(got, expected);
    QCOMPARE(blocks[0][9], std::uint16_t{1});
}

void OutputsPageTest::generatorTypingWhileOn() {
    WindowFixture p;
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStart"), Qt::LeftButton);
    p.DrainTasks();
    // Each keystroke re-sends; a newer block replaces one still waiting.
    auto* freq = p.Get<QComboBox>("ComboBoxSqrFreq");
    freq->lineEdit()->selectAll();
    QTest::keyClicks(freq->lineEdit(), QStringLiteral("250000"));
    // Six keystrokes leave one block, the one for the full 250000. Those for "2", "25" and so on
    // were replaced before Frames() took them.
    QCOMPARE(GeneratorBlocks(p),
             (std::vector<Words>{{1, 1, U16(-5000), 5000, 3, 53392, 50, 0, 0, 1}}));

    // Emptied and a lone minus sign are not numbers yet: while the user
    // types, nothing is sent, nothing is said, and the output stays on.
    auto* offset = p.Get<QComboBox>("ComboBoxDacOffset");
    // Select all and Backspace empty the box, then the minus sign follows. The next digit makes it
    // "-5", the first text here that is a number again.
    offset->lineEdit()->selectAll();
    QTest::keyClick(offset->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(offset->lineEdit(), Qt::Key_Minus);
    QVERIFY(p.Frames().empty());
    QVERIFY(TakeErrors(p).isEmpty());
    QCOMPARE(p.Get<QLabel>("LabelDacState")->text(), QStringLiteral("输出已打开"));
    QTest::keyClick(offset->lineEdit(), Qt::Key_5);
    // Offset -5 with half of 10000 gives -5 - 5000 = -5005 and -5 + 5000 = 4995.
    QCOMPARE(GeneratorBlocks(p),
             (std::vector<Words>{{1, 1, U16(-5005), 4995, 3, 53392, 50, 0, 0, 1}}));
    QTest::keyClick(offset->lineEdit(), Qt::Key_Return);
    QVERIFY(p.Frames().empty());  // sent with its last keystroke already
    QVERIFY(TakeErrors(p).isEmpty());

    // Done with a box that holds no number (Enter): now the message.
    QTest::keyClick(offset->lineEdit(), Qt::Key_Backspace);
    // The two Backspaces take "-5" to "-" and then to nothing. Neither text raises a message until
    // Enter ends the editing.
    QTest::keyClick(offset->lineEdit(), Qt::Key_Backspace);
    QVERIFY(TakeErrors(p).isEmpty());
    QTest::keyClick(offset->lineEdit(), Qt::Key_Return);
    const QStringList errors = TakeErrors(p);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("直流偏移(mV)")), qPrintable(errors[0]));
    QVERIFY(p.Frames().empty());
    // Once for what was typed: not again when the user leaves the box.
    emit offset->lineEdit()->editingFinished();
    QVERIFY(TakeErrors(p).isEmpty());

    // "停止输出" with the box still empty: the block last sent, run flag 0.
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStop"), Qt::LeftButton);
    // The empty offset box gives no levels to compute, so the levels are those of the "-5" block.
    // Stopping must work whatever the boxes hold, and without a message.
    QCOMPARE(GeneratorBlocks(p),
             (std::vector<Words>{{1, 1, U16(-5005), 4995, 3, 53392, 50, 0, 0, 0}}));
    QVERIFY(TakeErrors(p).isEmpty());
    QCOMPARE(p.Get<QLabel>("LabelDacState")->text(), QStringLiteral("输出已关闭"));
    QCOMPARE(p.Get<QLabel>("LabelDacState")->property("Tag").toInt(), 0);
}

void OutputsPageTest::generatorLevelsOutsideTheirRegisterAreRefused() {
    WindowFixture p;
    // 10000 mV offset + 30000 mV / 2 would be written as -30536 mV.
    p.Get<QComboBox>("ComboBoxDacVpp")->setEditText(QStringLiteral("30000"));
    // The upper level is 20000 + 30000 / 2 = 35000, above the 32767 a signed register can hold;
    // cut to 16 bits it would read 35000 - 65536 = -30536. The lower level, 5000, fits, so one
    // level out of range is enough to refuse the whole block.
    p.Get<QComboBox>("ComboBoxDacOffset")->setEditText(QStringLiteral("20000"));
    QTest::mouseClick(p.Get<QPushButton>("ButtonSqrStart"), Qt::LeftButton);
    QVERIFY(p.Frames().empty());
    QCOMPARE(TakeErrors(p).size(), 1);
    // Still the start-up text, not the "输出已关闭" shown after a stop: a refused start leaves the
    // state label alone.
    QCOMPARE(p.Get<QLabel>("LabelDacState")->text(), QStringLiteral("输出关闭"));
    QCOMPARE(p.Get<QLabel>("LabelDacState")->property("Tag").toInt(), 0);

    // A duty above 100 %, a frequency beyond its registers, a text that is
    // no number.
    for (const auto& [box, text] :
         {std::pair{"ComboBoxDuty", "101"}, std::pair{"ComboBoxDuty", "150"},
          std::pair{"ComboBoxSqrFreq", "4294967296"}, std::pair{"ComboBoxDacVpp", "2k"}}) {
        // A fresh window for each pair, so the bad text of one does not cause the refusal of the
        // next. 4294967296 is 2^32, one more than two 16-bit words can hold.
        WindowFixture q;
        q.Get<QComboBox>(box)->setEditText(QLatin1String(text));
        QTest::mouseClick(q.Get<QPushButton>("ButtonSqrStart"), Qt::LeftButton);
        QVERIFY2(q.Frames().empty(), box);
        QCOMPARE(TakeErrors(q).size(), 1);
    }
}

// The voltage register is signed, -32768 to 32767, and the current register unsigned, 0 to 65535;
// the rows test both sides of those limits. Text that is no whole number is written as 0 here,
// whereas the generator refuses it.
void OutputsPageTest::dcValueButtonsAndEdits_data() {
    QTest::addColumn<QString>("page");    // "Volt" or "Curr"
    QTest::addColumn<QString>("button");  // a value button's caption, or empty for "输出"
    QTest::addColumn<QString>("typed");   // the edit's text when "输出" is pressed
    QTest::addColumn<int>("reg");
    // An int and not a register word, so that -1 for "refused" cannot be confused with the valid
    // 65535.
    QTest::addColumn<int>("value");  // -1: nothing queued, an error is shown
    // 0xD120 is 53536 = 65536 - 12000.
    QTest::newRow("-12000 mV button") << "Volt"
                                      << "-12000"
                                      << "" << 0x0081 << 0xD120;
    QTest::newRow("12000 mV button") << "Volt"
                                     << "12000"
                                     << "" << 0x0081 << 12000;
    QTest::newRow("letters write 0 mV") << "Volt"
                                        << ""
                                        << "abc" << 0x0081 << 0;
    QTest::newRow("a fraction writes 0 mV") << "Volt"
                                            << ""
                                            << "1.5" << 0x0081 << 0;
    QTest::newRow("typed -32768 mV") << "Volt"
                                     << ""
                                     << "-32768" << 0x0081 << 0x8000;
    QTest::newRow("40000 mV refused") << "Volt"
                                      << ""
                                      << "40000" << 0x0081 << -1;
    QTest::newRow("-32769 mV refused") << "Volt"
                                       << ""
                                       << "-32769" << 0x0081 << -1;
    QTest::newRow("21000 uA button") << "Curr"
                                     << "21000"
                                     << "" << 0x0083 << 21000;
    QTest::newRow("0 uA button") << "Curr"
                                 << "0"
                                 << "" << 0x0083 << 0;
    // Button and text are both empty, so this row presses "输出" with nothing in the edit.
    QTest::newRow("empty writes 0 uA") << "Curr"
                                       << ""
                                       << "" << 0x0083 << 0;
    QTest::newRow("typed 65535 uA") << "Curr"
                                    << ""
                                    << "65535" << 0x0083 << 65535;
    QTest::newRow("65536 uA refused") << "Curr"
                                      << ""
                                      << "65536" << 0x0083 << -1;
    QTest::newRow("-1 uA refused") << "Curr"
                                   << ""
                                   << "-1" << 0x0083 << -1;
}

void OutputsPageTest::dcValueButtonsAndEdits() {
    QFETCH(QString, page);
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(int, reg);
    QFETCH(int, value);
    WindowFixture p;
    const bool volt = page == QLatin1String("Volt");
    auto* edit = p.Get<QLineEdit>(volt ? "EditDacInput" : "EditDacCurr");
    QCOMPARE(edit->text(), QStringLiteral("0"));
    const QList<QPushButton*> buttons =
        p.Get<QWidget>(volt ? "PanelDcVoltButtons" : "PanelDcCurrButtons")
            ->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 31);
    // An empty caption selects the typed path: fill the edit, then press "输出". Otherwise the value
    // button is looked up by its caption, so its place in the panel does not matter.
    if (button.isEmpty()) {
        edit->setText(typed);
        QTest::mouseClick(p.Get<QPushButton>(volt ? "ButtonDACOut" : "ButtonDacCurrOut"),
                          Qt::LeftButton);
    } else {
        const auto it = std::find_if(buttons.begin(), buttons.end(),
                                     [&](QPushButton* b) { return b->text() == button; });
        QVERIFY(it != buttons.end());
        QTest::mouseClick(*it, Qt::LeftButton);
        // A value button does both steps in one click: it puts its caption into the edit and
        // queues the write.
        QCOMPARE(edit->text(), button);
    }
    const std::optional<vantrel::QueuedTask> task = p.Task();
    // A refusal must leave the queue empty and show exactly one box; there is no task to inspect
    // after that.
    if (value < 0) {
        QVERIFY(!task.has_value());
        QCOMPARE(TakeErrors(p).size(), 1);
        return;
    }
    QVERIFY(task.has_value());
    QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteSingle);
    QCOMPARE(task->QueuedRegister, U16(reg));
    QCOMPARE(task->QueuedValue, U16(value));
    QVERIFY(TakeErrors(p).isEmpty());
}

void OutputsPageTest::tvccList() {
    WindowFixture p;
    auto* box = p.Get<QComboBox>("ComboBoxTVCC");
    QCOMPARE(box->currentText(), QStringLiteral("3.3"));  // shown, not written
    // The register value for each row, in list order. They are spelled out because they do not all
    // follow from a round voltage: some lie 1 below, such as 1799 or 3299.
    const int written[] = {0,    1200, 1500, 1799, 2500, 2799, 3000,
                           3299, 3599, 3900, 4199, 4500, 4800, 5000};
    // Also keeps written[i] below inside the array.
    QCOMPARE(box->count(), int{std::size(written)});
    for (int i = 0; i < box->count(); ++i) {
        // Each choice is followed by taking its task, so a second write queued by one row would
        // turn up as a wrong value at the next.
        Choose(box, i);
        const std::optional<vantrel::QueuedTask> task = p.Task();
        QVERIFY2(task.has_value(), qPrintable(box->itemText(i)));
        QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteSingle);
        QCOMPARE(task->QueuedRegister, reg::kTvccVoltage);
        QCOMPARE(task->QueuedValue, U16(written[i]));
    }
}

void OutputsPageTest::clockSyncQueuesTheTimeAndAsksForTheReport() {
    WindowFixture p;
    // A fixed time makes the written words predictable. The 731 ms must be dropped and not rounded
    // up: the last word is 51, not 52.
    const QDateTime at(QDate(2026, 12, 25), QTime(19, 5, 51, 731));
    p.form->SetLocalClock([at] { return at; });
    auto* out = p.Get<QPlainTextEdit>("MemoLuaOut");
    // The same handler behind the system page's button and the Lua page's.
    for (const char* name : {"ButtonSetClock", "Button56"}) {
        // Clears the output first, so the line checked at the end comes from this button and not
        // from the pass before.
        QTest::mouseClick(p.Get<QPushButton>("Button27"), Qt::LeftButton);  // "清屏"
        QVERIFY(out->toPlainText().isEmpty());
        auto* button = p.Get<QPushButton>(name);
        QCOMPARE(button->text(), QStringLiteral("同步时钟"));
        QTest::mouseClick(button, Qt::LeftButton);
        const std::optional<vantrel::QueuedTask> task = p.Task();
        QVERIFY(task.has_value());
        QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteMultiple);
        QCOMPARE(task->QueuedRegister, reg::kClock);
        // The count is checked before the words, as only the first six entries of QueuedWords are
        // compared.
        QCOMPARE(task->QueuedCount, std::uint16_t{6});
        QCOMPARE(Words(task->QueuedWords.begin(), task->QueuedWords.begin() + 6),
                 (Words{2026, 12, 25, 19, 5, 51}));
        // Shown before any answer; the answer's line comes from the link.
        QCOMPARE(out->toPlainText(), QStringLiteral("同步时钟"));
        QVERIFY(task->ReportWriteOk);
    }
}

void OutputsPageTest::refusedWritesAreShownAndLeaveNoReportBehind() {
    WindowFixture p;
    // Every write of the queue taken, by writes of other registers.
    for (std::uint16_t i = 0; i < vantrel::LinkInbox::kWriteQueueSlots; ++i) {
        // Each write gets its own register and value, so the loop at the end can tell them apart
        // and check their order.
        QVERIFY(p.link.inbox.QueueWriteRegister(static_cast<std::uint16_t>(0x0300 + i), i));
    }
    auto* out = p.Get<QPlainTextEdit>("MemoLuaOut");
    QTest::mouseClick(p.Get<QPushButton>("Button27"), Qt::LeftButton);  // "清屏"
    // Each case is an action that queues one write, with the register its error text must name.
    // The DC edits still hold their start-up "0", a valid value, so the refusals come from the
    // full queue and not from a range check.
    const struct {
        const char* what;
        std::function<void()> act;
        const char* reg;
    } cases[] = {
        {"clock", [&] { QTest::mouseClick(p.Get<QPushButton>("ButtonSetClock"), Qt::LeftButton); },
         "0x0180"},
        {"DC voltage",
         [&] { QTest::mouseClick(p.Get<QPushButton>("ButtonDACOut"), Qt::LeftButton); }, "0x0081"},
        {"DC current",
         [&] { QTest::mouseClick(p.Get<QPushButton>("ButtonDacCurrOut"), Qt::LeftButton); },
         "0x0083"},
        {"TVCC", [&] { Choose(p.Get<QComboBox>("ComboBoxTVCC"), 1); }, "0x0085"},
    };
    for (const auto& c : cases) {
        c.act();
        // Taking the boxes after every action ties each message to its own case.
        const QStringList errors = TakeErrors(p);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QLatin1String(c.reg)), qPrintable(errors[0]));
    }
    // No "同步时钟" for a clock write that never went.
    QVERIFY(out->toPlainText().isEmpty());
    // The waiting writes come out complete and in the order they were queued: a refused write
    // replaced none of them. The empty queue after the loop shows that none was added behind them
    // either.
    for (std::uint16_t i = 0; i < vantrel::LinkInbox::kWriteQueueSlots; ++i) {
        const std::optional<vantrel::QueuedTask> task = p.Task();
        QVERIFY(task.has_value());
        QCOMPARE(task->QueuedRegister, U16(0x0300 + i));
    }
    QVERIFY(!p.Task().has_value());
}

// Supplies main with the application object that widgets need, and runs the private slots as
// tests. The moc include is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(OutputsPageTest)
#include "outputs_page_test.moc"
