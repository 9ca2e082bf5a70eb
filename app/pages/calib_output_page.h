// The page "输出模拟量" of the calibration window: the set buttons that put
// the TVCC supply and the DAC at a raw setting, and the write buttons that
// store each output's measured points in the calibration table.
#pragma once

#include <QStringView>
#include <memory>

#include "pages/page.h"

class LogBox;

namespace Ui {
class TFormCalib;
class CalibOutputPageForm;
}  // namespace Ui

class CalibOutputPage final : public Page<Ui::TFormCalib> {
  public:
    // `log` is Memo1 of the window.
    CalibOutputPage(const PageContext<Ui::TFormCalib>& context, LogBox& log);
    ~CalibOutputPage() override;

    // "设置TVCC" / "设置DAC", by objectName.
    void PressSet(QStringView button);
    // "写入" of one output, by objectName.
    void PressWrite(QStringView button);

  private:
    QString BoxText(const char* box) const;

    std::unique_ptr<Ui::CalibOutputPageForm> form_;
    LogBox& log_;
};
