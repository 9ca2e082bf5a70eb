// The page "清空校准参数" of the calibration window: "初始化校准参数" fills
// the instrument's calibration with computed values. The red label under it
// is the only warning; "test" has no action.
#pragma once

#include <memory>

#include "pages/page.h"

namespace Ui {
class TFormCalib;
class CalibResetPageForm;
}  // namespace Ui

class CalibResetPage final : public Page<Ui::TFormCalib> {
  public:
    explicit CalibResetPage(const PageContext<Ui::TFormCalib>& context);
    ~CalibResetPage() override;

    // Button13.
    void ResetCalibration();

  private:
    std::unique_ptr<Ui::CalibResetPageForm> form_;
};
