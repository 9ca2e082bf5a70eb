// The meter and GPIO panels of the page "示波器": the live readings of the
// 0x0008 and 0x0040 blocks, and the GPIO check boxes and speed buttons.
#pragma once

#include <array>

#include "pages/page.h"
#include "readings/live_readings.h"
#include "registers/register_map.h"

class QCheckBox;
class QLabel;
class QObject;
class QToolButton;
class TShape;

namespace Ui {
class TForm1;
}

class LivePanel final : public Page<Ui::TForm1> {
  public:
    explicit LivePanel(const PageContext<Ui::TForm1>& context);

    // CheckBoxD0..D9: writes the box's state to the line's output register.
    void GpioBoxClicked(int line);
    // SpeedButtonY0..Y9: toggles the button's state (its Tag) and writes it
    // to the line's coil; the line comes from the button's name.
    void SpeedButtonClicked(QObject* button);

    // The raw ADC readings of the last 0x0040 block (0 before the first).
    const vantrel::readings::AdcValues& LiveAdcValues() const { return liveAdcValues_; }

    QCheckBox* GpioBox(int line) const { return gpioBoxes_[static_cast<std::size_t>(line)]; }
    QToolButton* SpeedButton(int line) const {
        return speedButtons_[static_cast<std::size_t>(line)];
    }

    void Report(const vantrel::LinkReport& report) override;

  private:
    // The reports it shows.
    void GpioMeterBlock(const vantrel::readings::GpioMeterBlock& block);
    void AdcBlock(const vantrel::readings::AdcValues& values);

    std::array<QLabel*, vantrel::reg::kMeterCount> meterLabels_{};
    std::array<QLabel*, vantrel::reg::kAdcValueCount> adcLabels_{};
    std::array<TShape*, vantrel::reg::kGpioLines> shapeX_{};
    std::array<TShape*, vantrel::reg::kGpioLines> shapeY_{};
    std::array<QCheckBox*, vantrel::reg::kGpioLines> gpioBoxes_{};
    std::array<QToolButton*, vantrel::reg::kGpioLines> speedButtons_{};
    vantrel::readings::AdcValues liveAdcValues_{};
};
