// The meter and GPIO panels: the live blocks shown, the GPIO commands queued.

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

#include "readings/live_readings.h"
#include "shape.h"
#include "support/frames.h"
#include "support/program_fixture.h"

namespace reg = vantrel::reg;

namespace {

// A 0x0008 reply: the two GPIO words and eight meter floats.
std::vector<std::uint8_t> GpioMeterFrame(std::uint16_t x, std::uint16_t y, float ch1Volt) {
    // Two bytes per register: the x word at byte 0, the y word at byte 4, the floats from byte 8
    // in steps of four. Floats 1 to 7 carry their own index as value, so a label that reads the
    // wrong meter shows the wrong number.
    vantrel::test::Bytes data(2 * reg::kGpioMeterCount);
    vantrel::frame::WriteU16BE(x, data.data());
    vantrel::frame::WriteU16BE(y, data.data() + 4);
    vantrel::frame::WriteFloatBE(ch1Volt, data.data() + 8);
    for (int i = 1; i < 8; ++i) {
        vantrel::frame::WriteFloatBE(static_cast<float>(i), data.data() + 8 + 4 * i);
    }
    return vantrel::test::ReadReply(data);
}

}  // namespace

// Values go in through p.reports as decoded blocks, and commands come out through p.Task(), which
// takes the next queued one. A new WindowFixture in each test keeps queued tasks and shown values
// apart.
class LivePanelTest : public QObject {
    Q_OBJECT

  private slots:
    void gpioCirclesAndMeters();
    void gpioCommands();
    void liveAdcValues();
};

void LivePanelTest::gpioCirclesAndMeters() {
    WindowFixture p;
    const QColor red(255, 0, 0), gray(128, 128, 128);
    // 0x0201 sets bits 0 and 9 of x, and 0x0004 sets bit 2 of y. The second pass adds bits 10 to
    // 15 to x, which belong to none of the ten circles and must not change them.
    for (const std::uint16_t high : {std::uint16_t{0}, std::uint16_t{0xFC00}}) {
        const auto frame = GpioMeterFrame(high | 0x0201, 0x0004, 1.5F);
        const auto block = vantrel::readings::DecodeGpioMeterBlock(frame.data(), frame.size());
        QVERIFY(block.has_value());
        p.reports.Report(vantrel::report::GpioMeterBlock{*block});
        for (int n = 0; n < 10; ++n) {
            const QColor x =
                p.form->findChild<TShape*>(QStringLiteral("ShapeX%1").arg(n))->BrushColor();
            const QColor y =
                p.form->findChild<TShape*>(QStringLiteral("ShapeY%1").arg(n))->BrushColor();
            QCOMPARE(x, (n == 0 || n == 9) ? red : gray);
            QCOMPARE(y, n == 2 ? red : gray);
        }
    }
    // The number is padded to eight characters before the unit. CH1 shows the 1.5 passed in, and
    // the other labels show the index of their float, such as 3 for the load current.
    QCOMPARE(p.Get<QLabel>("LabelCH1_Volt")->text(), QStringLiteral("   1.500V"));
    QCOMPARE(p.Get<QLabel>("LabelCH2_Volt")->text(), QStringLiteral("   1.000V"));
    QCOMPARE(p.Get<QLabel>("LabelLoad_Curr")->text(), QStringLiteral("    3.00mA"));
    QCOMPARE(p.Get<QLabel>("LabelNTC_Res")->text(), QStringLiteral("   6.000KΩ"));
    QCOMPARE(p.Get<QLabel>("LabelNTC_Temp")->text(), QStringLiteral("    7.00℃"));
}

void LivePanelTest::gpioCommands() {
    WindowFixture p;
    auto* d9 = p.Get<QCheckBox>("CheckBoxD9");
    // Line D9 has register 0x0140 + 9 = 0x0149. The first click ticks the box and queues 1, the
    // second queues 0.
    QTest::mouseClick(d9, Qt::LeftButton);
    auto task = p.Task();
    QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteSingle);
    QCOMPARE(task->QueuedRegister, std::uint16_t{0x0149});
    QCOMPARE(task->QueuedValue, std::uint16_t{1});
    QTest::mouseClick(d9, Qt::LeftButton);
    QCOMPARE(p.Task()->QueuedValue, std::uint16_t{0});

    auto* y3 = p.Get<QToolButton>("SpeedButtonY3");
    // The button starts at 0, so the clicks write 1 and then 0 to coil 3, and its Tag follows the
    // state sent.
    for (const std::uint16_t state : {std::uint16_t{1}, std::uint16_t{0}}) {
        QTest::mouseClick(y3, Qt::LeftButton);
        task = p.Task();
        QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteCoils);
        QCOMPARE(task->QueuedRegister, std::uint16_t{3});
        QCOMPARE(task->QueuedCount, std::uint16_t{1});
        QCOMPARE(task->QueuedWords[0], state);
        QCOMPARE(y3->property("Tag").toInt(), int{state});
    }

    // Clicks before the link takes the first: each line's write goes, in
    // order; a second click on the same line replaces its waiting write.
    QTest::mouseClick(p.Get<QCheckBox>("CheckBoxD0"), Qt::LeftButton);
    QTest::mouseClick(p.Get<QToolButton>("SpeedButtonY0"), Qt::LeftButton);
    // Y3 stands at 0 here, so these clicks ask for 1 and then 0. Just the 0 is left to take below.
    QTest::mouseClick(y3, Qt::LeftButton);
    QTest::mouseClick(y3, Qt::LeftButton);
    task = p.Task();
    QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteSingle);
    QCOMPARE(task->QueuedRegister, std::uint16_t{0x0140});
    task = p.Task();
    QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteCoils);
    QCOMPARE(task->QueuedRegister, std::uint16_t{0});
    task = p.Task();
    QCOMPARE(task->QueuedRegister, std::uint16_t{3});
    QCOMPARE(task->QueuedWords[0], std::uint16_t{0});
    // Four clicks leave three tasks, as the two on Y3 share one place.
    QVERIFY(!p.Task().has_value());
}

void LivePanelTest::liveAdcValues() {
    WindowFixture p;
    QCOMPARE(p.form->LiveAdcValues()[0], 0.0F);
    const vantrel::readings::AdcValues values = {1.0F, 2.0F, 3.0F, 4.0F, 5.0F, 6.0F, 32767.5F};
    p.reports.Report(vantrel::report::AdcBlock{values});
    // The whole array is compared exactly. The last value, 32767.5, fits a float without rounding
    // and also fills the NTC label, which keeps one decimal.
    QCOMPARE(p.form->LiveAdcValues(), values);
    QCOMPARE(p.Get<QLabel>("LabelCH1_Adc")->text(), QStringLiteral("     1.0"));
    QCOMPARE(p.Get<QLabel>("LabelNTC_Adc")->text(), QStringLiteral(" 32767.5"));
}

QTEST_MAIN(LivePanelTest)
#include "live_panel_test.moc"
