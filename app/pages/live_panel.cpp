/*
 * Shows live readings on labels and shapes and sends the user's GPIO changes to the link. The
 * constructor looks up the widgets by name once and keeps them in arrays whose index is the GPIO
 * line or the value's place in its block. Report fills them from the two kinds of block, while the
 * click handlers queue a register or coil write.
 */
#include "pages/live_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

#include "link_shared.h"
#include "shape.h"
#include "steady_label.h"

namespace reg = vantrel::reg;
namespace readings = vantrel::readings;

namespace {

const QColor kGpioOn(255, 0, 0);
const QColor kGpioOff(128, 128, 128);

// "SpeedButtonY7" names line 7.
constexpr int kSpeedButtonPrefix = 12;

}  // namespace

LivePanel::LivePanel(const PageContext<Ui::TForm1>& context) : Page(context) {
    // A name's place here is the index of its value in block.meters and the number given to
    // FormatMeter, so moving a name puts another value on its label.
    const char* const meters[] = {"LabelCH1_Volt",  "LabelCH2_Volt",  "LabelLoad_Volt",
                                  "LabelLoad_Curr", "LabelTVCC_Volt", "LabelTVCC_Curr",
                                  "LabelNTC_Res",   "LabelNTC_Temp"};
    // In the order of AdcValues, as AdcBlock pairs them by index.
    const char* const adcs[] = {"LabelCH1_Adc",       "LabelCH2_Adc",       "LabelLoad_Volt_Adc",
                                "LabelLoad_Curr_Adc", "LabelTVCC_Volt_Adc", "LabelTVCC_Curr_Adc",
                                "LabelNTC_Adc"};
    for (std::size_t i = 0; i < meterLabels_.size(); ++i) {
        meterLabels_[i] = window_.findChild<QLabel*>(QLatin1String(meters[i]));
        // The label is dereferenced at once, so the window must already hold every label named
        // above.
        HoldLabelSize(*meterLabels_[i]);
    }
    for (std::size_t i = 0; i < adcLabels_.size(); ++i) {
        adcLabels_[i] = window_.findChild<QLabel*>(QLatin1String(adcs[i]));
        HoldLabelSize(*adcLabels_[i]);
    }
    for (int n = 0; n < reg::kGpioLines; ++n) {
        const auto i = static_cast<std::size_t>(n);
        shapeX_[i] = window_.findChild<TShape*>(QStringLiteral("ShapeX%1").arg(n));
        shapeY_[i] = window_.findChild<TShape*>(QStringLiteral("ShapeY%1").arg(n));
        gpioBoxes_[i] = window_.findChild<QCheckBox*>(QStringLiteral("CheckBoxD%1").arg(n));
        speedButtons_[i] = window_.findChild<QToolButton*>(QStringLiteral("SpeedButtonY%1").arg(n));
    }
}

void LivePanel::GpioMeterBlock(const readings::GpioMeterBlock& block) {
    for (int n = reg::kGpioLines - 1; n >= 0; --n) {
        const auto i = static_cast<std::size_t>(n);
        shapeX_[i]->SetBrushColor(readings::GpioBit(block.gpioX, n) ? kGpioOn : kGpioOff);
    }
    for (int n = reg::kGpioLines - 1; n >= 0; --n) {
        const auto i = static_cast<std::size_t>(n);
        shapeY_[i]->SetBrushColor(readings::GpioBit(block.gpioY, n) ? kGpioOn : kGpioOff);
    }
    for (std::size_t i = 0; i < meterLabels_.size(); ++i) {
        SetHeldText(*meterLabels_[i], readings::FormatMeter(static_cast<int>(i), block.meters[i]));
    }
}

void LivePanel::AdcBlock(const readings::AdcValues& values) {
    // Kept as numbers too, for callers of LiveAdcValues; the labels hold only formatted text.
    liveAdcValues_ = values;
    for (std::size_t i = 0; i < adcLabels_.size(); ++i) {
        SetHeldText(*adcLabels_[i], readings::FormatAdc(values[i]));
    }
}

void LivePanel::GpioBoxClicked(int line) {
    const bool checked = GpioBox(line)->isChecked();
    link_.inbox.QueueWriteRegister(static_cast<std::uint16_t>(reg::kGpioOutput + line),
                                   checked ? 1 : 0);
}

void LivePanel::SpeedButtonClicked(QObject* button) {
    const int line = button->objectName().mid(kSpeedButtonPrefix).toInt();
    int v = 0;
    // A Tag that was never set reads as 0, so the first press turns the line on and writes 1.
    if (button->property("Tag").toInt() == 0) {
        button->setProperty("Tag", 1);
        v = 1;
    } else {
        button->setProperty("Tag", 0);
    }
    // One coil is written, its value in the lowest bit of the single byte.
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(v)};
    link_.inbox.QueueWriteCoils(static_cast<std::uint16_t>(line), 1, bytes);
}

void LivePanel::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report, [this](const vantrel::report::GpioMeterBlock& r) { GpioMeterBlock(r.block); },
        [this](const vantrel::report::AdcBlock& r) { AdcBlock(r.values); });
}
