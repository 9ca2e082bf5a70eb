// The page "输入模拟量" of the calibration window: a box and a button for
// every calibration point of every analog input, and "复制到其他量程",
// which derives the other ranges of CH1 and CH2 from range 1.
#pragma once

#include <QStringView>
#include <functional>
#include <memory>

#include "pages/page.h"
#include "readings/live_readings.h"

class LogBox;

namespace Ui {
class TFormCalib;
class CalibInputPageForm;
}  // namespace Ui
namespace vantrel::calib {
class CalibTableCopy;
}

class CalibInputPage final : public Page<Ui::TFormCalib> {
  public:
    // The raw ADC readings the main window holds at the moment of asking.
    using AdcSource = std::function<vantrel::readings::AdcValues()>;

    // `log` is Memo1 of the window; `table` its copy of the instrument's table.
    CalibInputPage(const PageContext<Ui::TFormCalib>& context, LogBox& log,
                   vantrel::calib::CalibTableCopy& table, AdcSource adc);
    ~CalibInputPage() override;

    // A point button, by its objectName: logs x and y and queues their write.
    void PressPoint(QStringView button);
    // Button10: reads the table afresh; the copy is done on its arrival.
    void CopyToOtherRanges();

  private:
    std::unique_ptr<Ui::CalibInputPageForm> form_;
    LogBox& log_;
    vantrel::calib::CalibTableCopy& table_;
    AdcSource adc_;
};
