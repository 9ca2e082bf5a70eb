// The oscilloscope page's capture settings: the block sent at once, the
// single registers queued, and the axes the ranges and modes set.

#include <utility>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "support/chart_checks.h"
#include "support/program_fixture.h"

namespace reg = vantrel::reg;

// Operates the window's widgets and checks what each action sends to the instrument and how the
// chart's axes follow. Two outlets are told apart: Frames() gives what was sent at once, mainly
// the settings block, and Task() gives the next queued single-register write. Both hand over what
// they return, so earlier traffic has to be read or drained before a later step is counted. Each
// test builds its own WindowFixture, so no test relies on what another left behind.
class ScopeSettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void startActionSendsTheSixteenWords();
    void triggerBarsAndStopAction();
    void couplingIsQueuedAndEveryStartSetsDc();
    void rangeChangeQueuesAndRescales();
    void highSideCurrentModeAndBack();
    void currentRangeIsQueued();
};

void ScopeSettingsTest::startActionSendsTheSixteenWords() {
    WindowFixture p;
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH1Gain_3"), Qt::LeftButton);
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH2Gain_5"), Qt::LeftButton);
    // Setting an index from code does not raise activated, the signal of a user's choice. The
    // block must carry 13 all the same.
    p.Get<QComboBox>("ComboBoxFreq")->setCurrentIndex(13);
    p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(4);
    p.Get<QScrollBar>("ScrollBarTrigLevel")->setValue(1000);
    p.Get<QScrollBar>("ScrollBarTrigPos")->setValue(20);
    p.Get<QComboBox>("ComboBoxTrigMode")->setCurrentIndex(1);
    p.Get<QComboBox>("ComboBoxTrigChan")->setCurrentIndex(1);
    p.Get<QComboBox>("ComboBoxTrigEdge")->setCurrentIndex(0);
    // The range clicks above queue writes and the trigger bars send blocks of their own. All of
    // that has to be gone here, or the single frame counted after the click could not be put down
    // to the start button.
    p.DrainTasks();

    QTest::mouseClick(p.Get<QPushButton>("ButtonStartDSO"), Qt::LeftButton);
    const std::vector<vantrel::AtOnceFrame> frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    // Word order matters: 3 and 5 are the CH1 and CH2 ranges, 13 the rate index, 4 the depth
    // index, 1000 and 20 the trigger level and position, then 1, 1, 0 for trigger mode, channel
    // and edge. The list is a named variable because commas inside braces would split the
    // arguments of QCOMPARE.
    const std::vector<std::uint16_t> expected = {0, 1,    1,  3, 5, 0, 0, 13,
                                                 4, 1000, 20, 1, 1, 0, 3, 1};
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock), expected);
    // Sent at once, not through the queue.
    QVERIFY(!p.link.inbox.TaskPending());
}

void ScopeSettingsTest::triggerBarsAndStopAction() {
    WindowFixture p;
    // 65535 is the largest value a 16-bit word holds. A scroll bar clamps to its maximum, so this
    // also shows that the bar reaches the full range and that neither label nor word turns
    // negative.
    p.Get<QScrollBar>("ScrollBarTrigLevel")->setValue(65535);
    QCOMPARE(p.Get<QLabel>("LabelTrigLevel")->text(), QStringLiteral("65535"));
    std::vector<vantrel::AtOnceFrame> frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock).at(9), std::uint16_t{0xFFFF});

    // Moving a bar is enough to send the whole block, without the start button. The level is word
    // 9 and the position word 10, counted from 0.
    p.Get<QScrollBar>("ScrollBarTrigPos")->setValue(100);
    QCOMPARE(p.Get<QLabel>("LabelTrigPos")->text(), QStringLiteral("100"));
    frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock).at(10), std::uint16_t{100});

    QTest::mouseClick(p.Get<QPushButton>("ButtonStopDSO"), Qt::LeftButton);
    frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    // Stopping sends no settings block, just a write of 0 to the run flag. The expected frame
    // comes from the same builder, and the length is checked first because only the first 8 bytes
    // are compared.
    std::uint8_t expected[8];
    QCOMPARE(vantrel::frame::BuildWriteRegister(expected, reg::kRunFlag, 0), std::size_t{8});
    QCOMPARE(frames[0].length, std::uint16_t{8});
    QVERIFY(std::equal(expected, expected + 8, frames[0].bytes.begin()));
}

void ScopeSettingsTest::couplingIsQueuedAndEveryStartSetsDc() {
    WindowFixture p;
    const struct {
        const char* button;
        std::uint16_t reg;
        std::uint16_t value;
    } cases[] = {{"Button22", reg::kCh1Coupling, 0},
                 {"Button23", reg::kCh1Coupling, 1},
                 {"Button29", reg::kCh2Coupling, 0},
                 {"Button24", reg::kCh2Coupling, 1}};
    // One click must give exactly the register and value of its row. QVERIFY leaves the test when
    // no task came, so the optional is not dereferenced empty.
    for (const auto& c : cases) {
        QTest::mouseClick(p.Get<QPushButton>(c.button), Qt::LeftButton);
        const auto task = p.Task();
        QVERIFY(task.has_value());
        QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteSingle);
        QCOMPARE(task->QueuedRegister, c.reg);
        QCOMPARE(task->QueuedValue, c.value);
    }
    // CH1's coupling is set to 0 last, then a bar move sends a block. The queued task still holds
    // 0, while words 1 and 2 of the block hold 1 for both channels: the block does not take over
    // the button's choice.
    QTest::mouseClick(p.Get<QPushButton>("Button22"), Qt::LeftButton);
    p.Get<QScrollBar>("ScrollBarTrigLevel")->setValue(100);
    QCOMPARE(p.Task()->QueuedValue, std::uint16_t{0});
    const std::vector<std::uint16_t> words =
        WriteWords(p.Frames().at(0), reg::kCaptureSettingsBlock);
    QCOMPARE(words.at(1), std::uint16_t{1});
    QCOMPARE(words.at(2), std::uint16_t{1});
}

void ScopeSettingsTest::rangeChangeQueuesAndRescales() {
    WindowFixture p;
    QCustomPlot* chart = Chart1(p);
    ExpectRange(chart->yAxis->range(), -14, 14);
    ExpectRange(chart->yAxis2->range(), -14, 14);

    // From range 1 to range 4 each step halves the axis: 6.4, 3.2, 1.6, 0.8. Range 0 stands
    // outside that row with 14. CH1 scales the left axis and CH2 the right one.
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH1Gain_3"), Qt::LeftButton);
    auto task = p.Task();
    QVERIFY(task.has_value());
    QCOMPARE(task->QueuedRegister, reg::kCh1Range);
    QCOMPARE(task->QueuedValue, std::uint16_t{3});
    ExpectRange(chart->yAxis->range(), -1.6, 1.6);

    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH2Gain_1"), Qt::LeftButton);
    task = p.Task();
    QCOMPARE(task->QueuedRegister, reg::kCh2Range);
    QCOMPARE(task->QueuedValue, std::uint16_t{1});
    ExpectRange(chart->yAxis2->range(), -6.4, 6.4);

    // The offset moves the axis without changing its span: -14 + 2.8 = -11.2 and 14 + 2.8 = 16.8,
    // still 28 wide. It was set while CH1 was at ±1.6, so the range change must apply it again to
    // the new span.
    p.Get<QScrollBar>("CH1_Offset")->setValue(60);
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH1Gain_0"), Qt::LeftButton);
    ExpectRange(chart->yAxis->range(), -11.2, 16.8);
}

void ScopeSettingsTest::highSideCurrentModeAndBack() {
    WindowFixture p;
    QCustomPlot* chart = Chart1(p);
    // Ranges 2 and 4 differ from the default and from each other, so the way back can show that
    // each channel regains its own range.
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH1Gain_2"), Qt::LeftButton);
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH2Gain_4"), Qt::LeftButton);
    p.Get<QComboBox>("ComboBoxCurrGain")->setCurrentIndex(1);
    p.DrainTasks();

    // Entering the mode queues nothing; word 0 of one block carries it. Current range 1 gives the
    // left axis its top of 1500 mA, and the voltage range boxes are locked meanwhile.
    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(1);
    ExpectRange(chart->yAxis->range(), -10, 1500);
    QCOMPARE(chart->yAxis->label(), QStringLiteral("(mA)"));
    ExpectRange(chart->yAxis2->range(), -2, 36);
    QVERIFY(!p.Get<QGroupBox>("Radio_CH1Gain")->isEnabled());
    QVERIFY(!p.Get<QGroupBox>("Radio_CH2Gain")->isEnabled());
    QVERIFY(!p.Task().has_value());
    std::vector<vantrel::AtOnceFrame> frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock).at(0), std::uint16_t{1});

    // Back: both ranges wait for the link, CH1 first, with no link taking them meanwhile.
    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(0);
    auto task = p.Task();
    QVERIFY(task.has_value());
    QCOMPARE(std::make_pair(task->QueuedRegister, task->QueuedValue),
             std::make_pair(reg::kCh1Range, std::uint16_t{2}));
    task = p.Task();
    QVERIFY(task.has_value());
    QCOMPARE(std::make_pair(task->QueuedRegister, task->QueuedValue),
             std::make_pair(reg::kCh2Range, std::uint16_t{4}));
    // Exactly two tasks are allowed on the way back; a third would mean that a range was queued
    // twice.
    QVERIFY(!p.Task().has_value());
    QVERIFY(p.Get<QGroupBox>("Radio_CH1Gain")->isEnabled());
    QVERIFY(p.Get<QGroupBox>("Radio_CH2Gain")->isEnabled());
    QCOMPARE(chart->yAxis->label(), QStringLiteral("(V)"));
    ExpectRange(chart->yAxis->range(), -3.2, 3.2);
    ExpectRange(chart->yAxis2->range(), -0.8, 0.8);
    // The frame of the first mode change was already taken above, so this one belongs to the
    // return and has 0 in word 0.
    frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock).at(0), std::uint16_t{0});
}

void ScopeSettingsTest::currentRangeIsQueued() {
    WindowFixture p;
    p.Get<QComboBox>("ComboBoxCurrGain")->setCurrentIndex(1);
    auto task = p.Task();
    QCOMPARE(task->QueuedRegister, reg::kCurrentRange);
    QCOMPARE(task->QueuedValue, std::uint16_t{1});
    ExpectRange(Chart1(p)->yAxis->range(), -14, 14);  // voltage mode: axis untouched

    // The mode change itself queues no task, so the next one read is the current range going back
    // to 0, whose axis ends at 150 instead of 1500.
    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(1);
    p.Get<QComboBox>("ComboBoxCurrGain")->setCurrentIndex(0);
    task = p.Task();
    QCOMPARE(task->QueuedValue, std::uint16_t{0});
    ExpectRange(Chart1(p)->yAxis->range(), -10, 150);

    // The rate is queued when an item is chosen, the depth when it changes.
    auto* freq = p.Get<QComboBox>("ComboBoxFreq");
    freq->setCurrentIndex(15);
    // Qt raises activated only for a choice made by the user, so it is emitted by hand to stand
    // for one.
    emit freq->activated(15);
    task = p.Task();
    QCOMPARE(task->QueuedRegister, reg::kSampleRate);
    QCOMPARE(task->QueuedValue, std::uint16_t{15});
    p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(2);
    task = p.Task();
    QCOMPARE(task->QueuedRegister, reg::kSampleDepth);
    QCOMPARE(task->QueuedValue, std::uint16_t{2});
}

// Runs every private slot as a test. The moc file has to be included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(ScopeSettingsTest)
#include "scope_settings_test.moc"
