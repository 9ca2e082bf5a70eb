// The calibration window by its controls' names: the input points, the set
// and write buttons of the outputs, the readout, fill and copy, the commands
// to 0xBFFF, and the link's lines in its log. What the window queues and
// sends is read back from the link's inbox; replies reach it through the
// reply handler, as the instrument's would.

#include <memory>

#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "calib/calib_readout.h"
#include "calib/input_points.h"
#include "calib/output_points.h"
#include "link/reply_handler.h"
#include "support/frames.h"
#include "support/program_fixture.h"

namespace calib = vantrel::calib;
namespace frame = vantrel::frame;
namespace reg = vantrel::reg;
using vantrel::test::Bytes;

namespace {

// The window under test, wired as in the program but with no instrument behind it. A click goes in
// through Click, and what the window queued or sent comes out of main.Task() and main.Frames(). An
// answer goes in either as a frame through Reply, which the handler decodes into main.reports, or
// as a report passed to main.reports directly. RegisterPages is what lets the window hear those
// reports, so without it no reading, readout or log line of the link would arrive.
struct CalibFixture {
    CalibFixture() : calib(main.link, *main.form) {
        calib.RegisterPages(main.reports);
        calib.show();
        QCoreApplication::processEvents();
    }

    template <typename T>
    T* Get(const char* name) const {
        // A control that was renamed or dropped stops the run with its name, where a null pointer
        // would crash later without saying which control was wanted.
        T* w = calib.findChild<T*>(QLatin1String(name));
        if (w == nullptr) {
            qFatal("no control %s", name);
        }
        return w;
    }
    // The click is delivered before this returns, so a test can look at the task, the log or the
    // error box on the next line without waiting.
    void Click(const char* name) { QTest::mouseClick(Get<QPushButton>(name), Qt::LeftButton); }
    void SetText(const char* box, const QString& text) { Get<QLineEdit>(box)->setText(text); }
    // The log starts with the line "Memo1", so its size is one more than the number of lines
    // printed. An emptied log still splits into one empty string.
    QStringList Log() const {
        return Get<QPlainTextEdit>("Memo1")->toPlainText().split(QLatin1Char('\n'));
    }
    // Finds the box while it is a child of the window, and gives null when there is none. A test
    // that expects several boxes in turn must delete the old one, or it may be handed that one
    // again.
    QMessageBox* ErrorBox() const {
        return calib.findChild<QMessageBox*>(QStringLiteral("CalibErrorBox"));
    }
    // A reply of the instrument, decoded against the request in flight.
    void Reply(const Bytes& f, std::uint16_t pendingReg = 0, std::uint16_t pendingCount = 0) {
        // A read reply carries data but no register address, so the register and count of the
        // request have to be set before the frame is decoded. Write acknowledgements name their
        // register themselves and can leave both at 0.
        state.PendingRegister = pendingReg;
        state.PendingCount = pendingCount;
        handler.DispatchFrame(f.data(), f.size());
    }

    // The order of these members matters: calib is constructed from main's link and form, and the
    // handler from the state, buffers and device table above it as well as main.reports. Each must
    // exist before its user and outlive it.
    WindowFixture main;
    TFormCalib calib;
    vantrel::LinkState state;
    vantrel::scope::WaveBuffers waves;
    vantrel::discovery::ScanTable devices;
    vantrel::ReplyHandler handler{state, waves, devices, main.reports};
};

// Takes just the QueuedCount words in use, so whatever lies behind them in the task's buffer
// cannot upset a comparison.
std::vector<std::uint16_t> Words(const vantrel::QueuedTask& t) {
    return {t.QueuedWords.begin(), t.QueuedWords.begin() + t.QueuedCount};
}

// Two words for each float, high half first: 1234.5 is 0x449A5000 and gives 0x449A, 0x5000.
std::vector<std::uint16_t> FloatWords(std::initializer_list<float> values) {
    std::vector<std::uint16_t> w;
    for (const float v : values) {
        const auto halves = frame::FloatToWords(v);
        w.insert(w.end(), halves.begin(), halves.end());
    }
    return w;
}

// The acknowledgement repeats the start register and the word count, high byte first, and none of
// the data. With the checksum it is 8 bytes long.
Bytes WriteMultipleAck(std::uint16_t r, std::uint16_t count) {
    return vantrel::test::WithCrc(
        {reg::kSlaveAddress, reg::kFnWriteMultiple, static_cast<std::uint8_t>(r >> 8),
         static_cast<std::uint8_t>(r & 0xFF), static_cast<std::uint8_t>(count >> 8),
         static_cast<std::uint8_t>(count & 0xFF)});
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. Each test builds its own fixture,
// so no queued task, log line or box text passes from one to the next.
class CalibWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void windowPagesAndPlace();
    void inputPointWritesRawReadingAndTypedValue();
    void everyInputPointWritesItsOwnInputAndRegister();
    void unusableBoxShowsErrorAndWritesNothing();
    void setButtonsWriteTheRawRegister();
    void writeButtonsStoreTheOutputPoints();
    void readoutFillAndCopy();
    void commandsAndClear();
    void refusedWritesAreShownInTheWindow();
    void linkLinesInTheLog();
    void systemDecimalComma();
};

void CalibWindowTest::windowPagesAndPlace() {
    CalibFixture f;
    // The fixture has already shown the window. Hidden here, it can become visible again below
    // only through the main window's button.
    f.calib.hide();
    QCOMPARE(f.calib.size(), QSize(866, 469));
    auto* pages = f.Get<QTabWidget>("PageControl1");
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QStringLiteral("输入模拟量"));
    QCOMPARE(pages->tabText(1), QStringLiteral("输出模拟量"));
    QCOMPARE(pages->tabText(2), QStringLiteral("清空校准参数"));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheetDC"));
    QCOMPARE(f.Log(), QStringList{QStringLiteral("Memo1")});

    // Every control the core's tables name is there, with their captions and texts.
    for (const calib::InputPoint& p : calib::kInputPoints) {
        QCOMPARE(f.Get<QPushButton>(p.button)->text(), QString::fromUtf8(p.caption));
        QCOMPARE(f.Get<QLineEdit>(p.box)->text(), QString::fromUtf8(p.initialText));
    }
    for (const calib::OutputCalib& o : calib::kOutputs) {
        QCOMPARE(f.Get<QPushButton>(o.writeButton)->text(), QStringLiteral("写入"));
        for (int i = 0; i < o.pointCount; ++i) {
            const calib::OutputPoint& p = o.points[i];
            QCOMPARE(f.Get<QLineEdit>(p.xBox)->text(), QString::fromUtf8(p.xInitial));
            QCOMPARE(f.Get<QLineEdit>(p.yBox)->text(), QString::fromUtf8(p.yInitial));
            QVERIFY(f.Get<QPushButton>(p.setButton)->text().startsWith(QStringLiteral("设置")));
        }
    }

    // "模拟量校准" of the main window shows it over the middle of that window.
    f.main.form->SetCalibForm(&f.calib);
    // This is the main window's Button20. The calibration window has a button of the same name,
    // which writes 0 to 0xBFFF, so the lookup must go through f.main.
    QTest::mouseClick(f.main.Get<QPushButton>("Button20"), Qt::LeftButton);
    QVERIFY(f.calib.isVisible());
    const QPoint offset = f.calib.frameGeometry().center() - f.main.form->frameGeometry().center();
    // Within a frame margin, which the window may not know before it is shown.
    QVERIFY2(std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 2,
             qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
}

void CalibWindowTest::inputPointWritesRawReadingAndTypedValue() {
    {
        // Before any 0x0040 block the raw reading is 0.
        CalibFixture f;
        // With no reading reported yet the point is still written, with x = 0: the words are 0, 0
        // for x and 0x4020, 0x0000 for the typed 2.5.
        f.SetText("EditLoadVolt1", QStringLiteral("2.5"));
        f.Click("Button4");
        QCOMPARE(f.Log().last(), QStringLiteral("负载电压校准点1: x1=0.000, y1=2.500"));
        const auto task = f.main.Task();
        QVERIFY(task);
        QCOMPARE(Words(*task), FloatWords({0.0F, 2.5F}));
    }
    CalibFixture f;
    vantrel::readings::AdcValues adc{};
    adc[0] = 1234.5F;
    // The window takes x from the last reported block at the moment of the press, so the report
    // has to come before the click.
    f.main.reports.Report(vantrel::report::AdcBlock{adc});
    f.Click("ButtonWriteCH1");
    QCOMPARE(f.Log().last(), QStringLiteral("CH1电压校准点1: x1=1234.500, y1=0.000"));
    const auto task = f.main.Task();
    QVERIFY(task);
    QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteMultiple);
    QCOMPARE(task->QueuedRegister, std::uint16_t{0xC000});
    QCOMPARE(Words(*task), (std::vector<std::uint16_t>{0x449A, 0x5000, 0x0000, 0x0000}));
    // The point waits in the task slot; nothing has gone straight to the line.
    QVERIFY(f.main.Frames().empty());

    // Each input takes its own reading; both load-current ranges the one
    // load-current reading, since the range in force is the main window's.
    for (std::size_t i = 0; i < adc.size(); ++i) {
        // Readings of 10, 20, 30 and so on differ for each input, so a button that took its
        // neighbour's reading would show.
        adc[i] = 10.0F * static_cast<float>(i + 1);
    }
    f.main.reports.Report(vantrel::report::AdcBlock{adc});
    const struct {
        const char* button;
        float x;
    } inputs[] = {{"Button3", 20}, {"Button5", 30},  {"Button7", 40}, {"Button35", 40},
                  {"Button9", 50}, {"Button29", 60}, {"Button40", 70}};
    for (const auto& c : inputs) {
        f.Click(c.button);
        const auto t = f.main.Task();
        QVERIFY2(t, c.button);
        const std::vector<std::uint16_t> w = Words(*t);
        // Compares the first two words, which are x. The y words come from the boxes' initial
        // texts and are not the matter here.
        QCOMPARE(std::vector(w.begin(), w.begin() + 2), FloatWords({c.x}));
    }
}

void CalibWindowTest::everyInputPointWritesItsOwnInputAndRegister() {
    CalibFixture f;
    vantrel::readings::AdcValues adc{};
    for (std::size_t i = 0; i < adc.size(); ++i) {
        // Both numbers are distinct for each point and exact in binary, so they come back bit for
        // bit. The third point, for example, types 1.5, and its x is whichever multiple of 100.25
        // its input index selects.
        adc[i] = 100.25F * static_cast<float>(i + 1);
    }
    f.main.reports.Report(vantrel::report::AdcBlock{adc});
    for (std::size_t i = 0; i < calib::kInputPoints.size(); ++i) {
        const calib::InputPoint& p = calib::kInputPoints[i];
        const float y = 0.5F * static_cast<float>(i + 1);
        f.SetText(p.box, QString::number(y));
        f.Click(p.button);
        const auto task = f.main.Task();
        QVERIFY2(task, p.button);
        QCOMPARE(task->QueuedRegister, p.reg);
        // Several points may share an input, so x is looked up by p.input and not by the position
        // in the table.
        QCOMPARE(Words(*task), FloatWords({adc[static_cast<std::size_t>(p.input)], y}));
        QVERIFY(f.Log().last().startsWith(QString::fromUtf8(p.logLabel) + QLatin1Char(':')));
    }
    // One line for each press, after the initial "Memo1".
    QCOMPARE(f.Log().size(), 1 + static_cast<int>(calib::kInputPoints.size()));
}

void CalibWindowTest::unusableBoxShowsErrorAndWritesNothing() {
    const struct {
        const char* box;
        const char* text;  // nullptr: the box's initial text
        const char* button;
    } cases[] = {
        {"EditNTCRes3", nullptr, "Button39"},          // "10,0" where the separator is "."
        {"EditCH1Volt_X1", "1e39", "ButtonWriteCH1"},  // beyond a single-precision float
        {"EditDACVolt_X1", "abc", "Button19"},
        {"EditTVCC_X2", "70000", "Button18"},          // would go out as its low 16 bits
        {"EditDACCurr_Y2", "40000", "ButtonDACCurr"},  // would read back as -25536
        {"EditTVCC_Y2", "4,44", "ButtonWriteCalibTVCC"},
    };
    // A new fixture for each case, so the box found is the one this press raised and a wrong text
    // in one case cannot reach the next.
    for (const auto& c : cases) {
        CalibFixture f;
        if (c.text != nullptr) {
            f.SetText(c.box, QString::fromUtf8(c.text));
        }
        // Read before the press, so that the message can be checked for quoting exactly what the
        // user typed, also where the case keeps the initial text.
        const QString typed = f.Get<QLineEdit>(c.box)->text();
        f.Click(c.button);
        QMessageBox* box = f.ErrorBox();
        // That the click has returned while the box is visible means the box does not hold up the
        // caller until it is closed.
        QVERIFY2(box != nullptr && box->isVisible(), c.button);
        QVERIFY2(box->text().contains(typed), qPrintable(box->text()));
        QVERIFY2(!f.main.Task(), c.button);
        QVERIFY(f.main.Frames().empty());
        // The log is still untouched: the box is checked before the point's line is printed, so
        // the log shows no write that was not queued.
        QCOMPARE(f.Log(), QStringList{QStringLiteral("Memo1")});
        box->close();
    }
}

void CalibWindowTest::setButtonsWriteTheRawRegister() {
    CalibFixture f;
    // TVCC point 1 goes out at once, past the task slot.
    f.Click("Button15");
    const auto frames = f.main.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    // The frame is slave address, function, register and value, the last two high byte first, then
    // the checksum. The value 127 is the initial text of the X box.
    const std::uint8_t* b = frames[0].bytes.data();
    QCOMPARE(frames[0].length, std::size_t{8});
    QCOMPARE(b[1], reg::kFnWriteSingle);
    QCOMPARE(frame::ReadU16BE(b + 2), std::uint16_t{0x0084});
    QCOMPARE(frame::ReadU16BE(b + 4), std::uint16_t{127});
    QVERIFY(frame::CrcValid(b, frames[0].length));
    QVERIFY(!f.main.Task());

    // Every other set button queues its X box to its output's register.
    for (const calib::OutputCalib& o : calib::kOutputs) {
        for (int i = 0; i < o.pointCount; ++i) {
            const calib::OutputPoint& p = o.points[i];
            // A point sent at once leaves nothing in the task slot, so the checks below would fail
            // on it.
            if (p.setMode == calib::SendMode::AtOnce) {
                continue;
            }
            // The values differ within one output, 1000, 1007, 1014 and so on, so a button that
            // read another point's box would show. Between outputs the register tells them apart.
            const auto value = static_cast<std::uint16_t>(1000 + 7 * i);
            f.SetText(p.xBox, QString::number(value));
            f.Click(p.setButton);
            const auto task = f.main.Task();
            QVERIFY2(task, p.setButton);
            QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteSingle);
            QCOMPARE(task->QueuedRegister, o.rawReg);
            QCOMPARE(task->QueuedValue, value);
            QVERIFY(f.main.Frames().empty());
        }
    }
    QCOMPARE(f.Log(), QStringList{QStringLiteral("Memo1")});
}

void CalibWindowTest::writeButtonsStoreTheOutputPoints() {
    CalibFixture f;
    // Presses a button and takes the task it queued. If there is none, register 0 with no words
    // comes back, so the comparison fails with a readable message and no empty optional is
    // dereferenced.
    const auto written = [&](const char* button) {
        f.Click(button);
        const auto task = f.main.Task();
        return task ? std::pair{task->QueuedRegister, Words(*task)}
                    : std::pair{std::uint16_t{0}, std::vector<std::uint16_t>{}};
    };
    using W = std::vector<std::uint16_t>;
    // The words alternate x and y for four points. The integer outputs take one word for each
    // number.
    QCOMPARE(written("ButtonDACVolt"),
             std::pair(std::uint16_t{0xC0C8}, W{500, 0, 1500, 0, 2500, 0, 3500, 0}));
    QCOMPARE(written("ButtonDACCurr"),
             std::pair(std::uint16_t{0xC0D0}, W{300, 0, 800, 0, 2500, 0, 3500, 0}));
    // Truncated toward zero; a negative value as its 16-bit word.
    f.SetText("EditDACVolt_Y1", QStringLiteral("123.9"));
    f.SetText("EditDACVolt_Y2", QStringLiteral("-0.5"));
    f.SetText("EditDACVolt_Y3", QStringLiteral("-7.9"));
    // 123.9 becomes 123 and -0.5 becomes 0. -7.9 becomes -7, which is 65536 - 7 = 0xFFF9 as a
    // word; rounding down would have given 0xFFF8.
    QCOMPARE(written("ButtonDACVolt"),
             std::pair(std::uint16_t{0xC0C8}, W{500, 123, 1500, 0, 2500, 0xFFF9, 3500, 0}));

    const auto [r, words] = written("ButtonWriteCalibTVCC");
    QCOMPARE(r, std::uint16_t{0xC0C0});
    QCOMPARE(words.size(), std::size_t{8});
    // Unlike the two outputs above, TVCC is stored as floats, so two points fill the eight words.
    // The first four are 127.0 and 1.26.
    QCOMPARE(W(words.begin(), words.begin() + 4), (W{0x42FE, 0x0000, 0x3FA1, 0x47AE}));
    QCOMPARE(W(words.begin() + 4, words.end()), FloatWords({36.0F, 4.44F}));
    QCOMPARE(f.Log(), QStringList{QStringLiteral("Memo1")});
}

void CalibWindowTest::readoutFillAndCopy() {
    CalibFixture f;
    // True if the next task reads the whole table, 232 words or 464 bytes from 0xC000. It takes
    // the task out of the queue, so each call accounts for one read, and a following check for no
    // task means nothing else was queued.
    const auto tableRead = [&f] {
        const auto read = f.main.Task();
        return read && read->QueuedTaskCode == vantrel::kTaskRead &&
               read->QueuedRegister == 0xC000 && read->QueuedCount == 232;
    };
    // The copy reads the table first; without it nothing is copied, and the
    // log says so.
    f.Click("Button10");
    QVERIFY(tableRead());
    QVERIFY(!f.main.Task());
    // The read ends in failure with no block delivered. The copy is given up here, and the readout
    // below does not revive it.
    f.main.reports.Report(vantrel::report::TaskFinished{vantrel::kTaskRead, false});
    QCOMPARE(f.Log().size(), 2);
    QCOMPARE(f.Log().last(), QStringLiteral("未读到校准参数, 没有复制到其他量程"));

    f.Click("Button12");
    QVERIFY(tableRead());

    // Each group is x1, y1, x2, y2. The y values of range 1 stay exact when halved up to seven
    // times, so the copy can be compared word for word.
    calib::CalibBlock block{};
    block.ch1[0] = {1000, 10, 3000, 30};
    block.ch2[0] = {500, 8, 1500, 24};
    block.ch2[5] = {1, 2, 3, 4};  // replaced by the copy
    block.tvccSet = {127, 1.26F, 36, 4.44F};
    block.dac10V = {500, -1, 1500, 2, 2500, 3, 3500, 4};
    block.ntcRes[1] = {9, 10.5F, 11, 100.25F};
    const auto tableReply = [](const calib::CalibBlock& b) {
        Bytes data;
        for (const std::uint16_t w : calib::EncodeCalibBlock(b)) {
            data.push_back(static_cast<std::uint8_t>(w >> 8));
            data.push_back(static_cast<std::uint8_t>(w & 0xFF));
        }
        return vantrel::test::ReadReply(data);
    };
    Bytes reply = tableReply(block);
    // A reply of another byte count is ignored.
    Bytes damaged = reply;
    // Byte 2 of a read reply is its byte count. The 464 data bytes are 0x1D0, whose low byte is
    // 0xD0, so 0xD2 does not match the request for 232 words.
    damaged[2] = 0xD2;
    // The old checksum is cut off and a new one made. Otherwise the frame would be dropped for its
    // checksum, and the byte count would not be tested.
    damaged = vantrel::test::WithCrc(Bytes(damaged.begin(), damaged.end() - 2));
    f.Reply(damaged, 0xC000, 232);
    QCOMPARE(f.Log().size(), 2);

    f.Reply(reply, 0xC000, 232);
    // The block arrives with the reply and the end of the task is reported separately after it, in
    // the order the link would give them.
    f.main.reports.Report(vantrel::report::TaskFinished{vantrel::kTaskRead, true});
    QVERIFY(!f.main.Task());  // a readout alone writes nothing
    const QStringList log = f.Log();
    QCOMPARE(log.size(), 2 + 38);
    const QStringList readout = log.mid(2);
    QCOMPARE(readout, calib::CalibReadout(block));
    QCOMPARE(readout[32], QStringLiteral("Dac10V  =    500,    -1,  1500,     2,  2500,     3,"
                                         "  3500,     4"));

    // The boxes of the input points hold y even where their name ends in X1 or X2: EditCH1Volt_X1
    // gets y1 = 10, not x1 = 1000. The TVCC and DAC boxes do hold x, written as a whole number
    // such as the set buttons take.
    f.Click("Button38");
    const struct {
        const char* box;
        const char* text;
    } fills[] = {
        {"EditCH1Volt_X1", "10.000"}, {"EditCH1Volt_X2", "30.000"}, {"EditCH2Volt_X2", "24.000"},
        {"EditTVCC_X1", "127"},       {"EditTVCC_Y1", "1.260"},     {"EditTVCC_X2", "36"},
        {"EditDACVolt_X1", "500"},    {"EditDACVolt_Y1", "-1"},     {"EditNTCRes3", "10.500"},
        {"EditNTCRes4", "100.250"},   {"EditLoadVolt1", "0.000"},
    };
    for (const auto& c : fills) {
        QCOMPARE(f.Get<QLineEdit>(c.box)->text(), QString::fromUtf8(c.text));
    }
    QVERIFY(!f.main.Task());
    QCOMPARE(f.Log().size(), 40);

    // A point written since the readout is in the table the copy reads.
    f.Click("Button10");
    QVERIFY(tableRead());
    // Nothing is printed at the press. The readout and the copy's line follow once the read has
    // finished.
    QCOMPARE(f.Log().size(), 40);
    // This differs from the 30 printed before, so a copy made from the old readout would be caught
    // below.
    block.ch1[0].y2 = 32;
    f.Reply(tableReply(block), 0xC000, 232);
    f.main.reports.Report(vantrel::report::TaskFinished{vantrel::kTaskRead, true});
    QCOMPARE(f.Log().size(), 40 + 38 + 1);
    QCOMPARE(f.Log().mid(40, 38), calib::CalibReadout(block));
    QCOMPARE(f.Log().last(), QStringLiteral("复制X1档位的校准参数到其他档位"));
    const auto copy = f.main.Task();
    QVERIFY(copy);
    QCOMPARE(copy->QueuedTaskCode, vantrel::kTaskWriteMultiple);
    QCOMPARE(copy->QueuedRegister, std::uint16_t{0xC000});
    // Two channels of eight ranges, with four floats or eight words in each: 2 * 8 * 8 = 128.
    QCOMPARE(copy->QueuedCount, std::uint16_t{128});
    const std::vector<std::uint16_t> w = Words(*copy);
    // Ranges count from 1. Channel 1, range 6 starts at word 64 + 8 * 5 = 104.
    const auto group = [&](int channel, int range) {
        const auto first = w.begin() + 64 * channel + 8 * (range - 1);
        return std::vector<std::uint16_t>(first, first + 8);
    };
    QCOMPARE(group(0, 1), FloatWords({1000, 10, 3000, 32}));
    // The x values are kept and y is divided by 2 to the power of range - 1. Range 3 divides by 4,
    // so 10 and 32 become 2.5 and 8; range 8 divides by 128.
    QCOMPARE(group(0, 3), FloatWords({1000, 2.5F, 3000, 8}));
    QCOMPARE(group(0, 8), FloatWords({1000, 0.078125F, 3000, 0.25F}));
    QCOMPARE(group(1, 2), FloatWords({500, 4, 1500, 12}));
    QCOMPARE(group(1, 6), FloatWords({500, 0.25F, 1500, 0.75F}));
    f.main.reports.Report(vantrel::report::TaskFinished{vantrel::kTaskWriteMultiple, true});

    // The copy pressed while a readout is still out: that readout's block may
    // predate a point written since, so the table is read once more for it.
    f.Click("Button12");
    QVERIFY(tableRead());
    f.Click("Button10");
    QVERIFY(tableRead());
    f.Reply(reply, 0xC000, 232);
    // The block alone starts no copy; the end of the task has to be reported first.
    QVERIFY(!f.main.Task());
    f.main.reports.Report(vantrel::report::TaskFinished{vantrel::kTaskRead, true});
    // The first read to end counts as the readout's, so its end queues another read and the copy
    // waits for that one.
    QVERIFY(tableRead());
    block.ch1[0].y1 = 12;
    f.Reply(tableReply(block), 0xC000, 232);
    f.main.reports.Report(vantrel::report::TaskFinished{vantrel::kTaskRead, true});
    const auto again = f.main.Task();
    QVERIFY(again);
    QCOMPARE(again->QueuedRegister, std::uint16_t{0xC000});
    QCOMPARE(again->QueuedCount, std::uint16_t{128});
    // 12 and 32 are from the second block. The first one held 10 and 30, so this shows which of
    // them was copied.
    QCOMPARE(std::vector(again->QueuedWords.begin(), again->QueuedWords.begin() + 8),
             FloatWords({1000, 12, 3000, 32}));
    // Two reads have ended but just one copy was queued.
    QVERIFY(!f.main.Task());
}

void CalibWindowTest::commandsAndClear() {
    CalibFixture f;
    const struct {
        const char* button;
        std::uint16_t value;
    } cases[] = {{"Button17", 1}, {"Button20", 0}, {"Button13", reg::kCalibReset}};
    for (const auto& c : cases) {
        f.Click(c.button);
        const auto task = f.main.Task();
        QVERIFY2(task, c.button);
        QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteSingle);
        QCOMPARE(task->QueuedRegister, std::uint16_t{0xBFFF});
        QCOMPARE(task->QueuedValue, c.value);
    }
    // The three commands share one register and differ in their value alone, so the reset must not
    // equal the other two.
    QVERIFY(reg::kCalibReset != 0 && reg::kCalibReset != 1);
    f.Click("Button14");  // "test" does nothing
    QVERIFY(!f.main.Task());
    QVERIFY(f.main.Frames().empty());

    f.Click("ButtonClear");
    // The plain text is compared, since Log() would give a list with one empty string. The initial
    // "Memo1" is gone as well.
    QCOMPARE(f.Get<QPlainTextEdit>("Memo1")->toPlainText(), QString());
}

void CalibWindowTest::refusedWritesAreShownInTheWindow() {
    CalibFixture f;
    // Every write of the queue taken, by writes of other registers.
    for (std::uint16_t i = 0; i < vantrel::LinkInbox::kWriteQueueSlots; ++i) {
        // Each register is used once, so each write needs a slot of its own, and the check
        // confirms that the queue takes all of them before it is full.
        QVERIFY(f.main.link.inbox.QueueWriteRegister(static_cast<std::uint16_t>(0x0300 + i), i));
    }
    const struct {
        const char* button;
        const char* reg;
    } cases[] = {{"Button18", "0x0084"},     {"Button19", "0x0080"}, {"Button27", "0x0082"},
                 {"Button17", "0xBFFF"},     {"Button20", "0xBFFF"}, {"Button13", "0xBFFF"},
                 {"ButtonDACVolt", "0xC0C8"}};
    for (const auto& c : cases) {
        f.Click(c.button);
        QMessageBox* box = f.ErrorBox();
        QVERIFY2(box != nullptr && box->isVisible(), c.button);
        // The message names the register that was refused, which is how the user can tell which
        // write did not go out.
        QVERIFY2(box->text().contains(QLatin1String(c.reg)), qPrintable(box->text()));
        // Deleted and not just closed, so that the next ErrorBox() cannot find this one and pass a
        // button that raised none.
        delete box;
    }
    QCOMPARE(f.Log(), QStringList{QStringLiteral("Memo1")});
    for (std::uint16_t i = 0; i < vantrel::LinkInbox::kWriteQueueSlots; ++i) {
        const auto task = f.main.Task();
        QVERIFY(task);
        // The earlier writes come out complete and in the order they were queued: a refused write
        // neither replaced one nor slipped in between.
        QCOMPARE(task->QueuedRegister, 0x0300 + i);
    }
    QVERIFY(!f.main.Task());
}

void CalibWindowTest::linkLinesInTheLog() {
    CalibFixture f;
    // Five replies give three lines. The acknowledgements for 0x0140 and 0x0080 print nothing
    // here. The exception does: 0x90 is function 10H with the top bit set, as Modbus marks a
    // refusal.
    f.Reply(WriteMultipleAck(0xC0C0, 8));
    f.Reply(vantrel::test::WriteSingleAck(0xBFFF, 1));
    f.Reply(vantrel::test::WriteSingleAck(0x0140, 1));  // not a calibration register
    f.Reply(WriteMultipleAck(0x0080, 2));
    f.Reply(vantrel::test::ExceptionReply(0x90, 0x02));
    QCOMPARE(f.Log(), (QStringList{QStringLiteral("Memo1"),
                                   QStringLiteral("写入成功. 10H指令, 寄存器0xC0C0"),
                                   QStringLiteral("写入成功. 06H指令, 寄存器0xBFFF = 0x0001"),
                                   QStringLiteral("执行异常 0x90")}));
}

// Run where the system writes numbers with a decimal comma (see CMakeLists):
// the boxes then read "10,0" as ten.
void CalibWindowTest::systemDecimalComma() {
    if (QLocale::system().decimalPoint() != QStringLiteral(",")) {
        // Elsewhere the same text is an error, which unusableBoxShowsErrorAndWritesNothing covers,
        // so the test is skipped and not failed.
        QSKIP("the system's decimal point is not a comma");
    }
    CalibFixture f;
    f.Click("Button39");
    const auto task = f.main.Task();
    QVERIFY(task);
    // x is 0 because no reading was reported; y is the box's initial "10,0", read as 10.
    QCOMPARE(Words(*task), FloatWords({0, 10}));
    QCOMPARE(f.Log().last(), QStringLiteral("NTC电阻准点3: x3=0.000, y3=10.000"));
    // Here the point is the wrong separator, so this box's initial text is refused with a message
    // and no task, the reverse of what happens where the separator is a point.
    f.Click("Button40");  // "100.0"
    QVERIFY(f.ErrorBox() != nullptr);
    QVERIFY(!f.main.Task());
}

// Supplies the main function and the application object that the widgets need before any fixture
// can be built.
QTEST_MAIN(CalibWindowTest)
#include "calib_window_test.moc"
