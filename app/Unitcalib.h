// The calibration window: the pages "输入模拟量", "输出模拟量" and
// "清空校准参数", and the calibration log with its row of buttons. Each
// control's slot forwards to the page that owns it. Closing it only hides it.
#pragma once

#include <memory>

#include <QWidget>

#include "calib/calib_table.h"

class CalibInputPage;
class CalibLogPanel;
class CalibOutputPage;
class CalibResetPage;
class TForm1;
class LogBox;
struct LinkShared;

namespace Ui {
class TFormCalib;
}
namespace vantrel {
class FanOutEvents;
}

class TFormCalib : public QWidget {
    Q_OBJECT

  public:
    // `form1` holds the raw ADC readings an input point takes as x.
    TFormCalib(LinkShared& link, const TForm1& form1, QWidget* parent = nullptr);
    ~TFormCalib() override;

    // Shows the window centred over `owner`, without making it modal.
    void ShowOver(const QWidget& owner);
    // Adds the pages that take the link's reports.
    void RegisterPages(vantrel::FanOutEvents& reports);

  public slots:
    // "输入模拟量": the calibration points and "复制到其他量程".
    void ButtonWriteCH1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button30Click();
    void Button31Click();
    void Button32Click();
    void Button33Click();
    void Button34Click();
    void Button35Click();
    void Button8Click();
    void Button9Click();
    void Button28Click();
    void Button29Click();
    void Button36Click();
    void Button37Click();
    void Button16Click();
    void Button11Click();
    void Button39Click();
    void Button40Click();
    void Button10Click();

    // "输出模拟量": the set buttons and the write buttons.
    void Button15Click();
    void Button18Click();
    void Button19Click();
    void Button21Click();
    void Button23Click();
    void Button25Click();
    void Button22Click();
    void Button24Click();
    void Button26Click();
    void Button27Click();
    void ButtonWriteCalibTVCCClick();
    void ButtonDACVoltClick();
    void ButtonDACCurrClick();

    // "清空校准参数".
    void Button13Click();

    // The row above the log.
    void ButtonClearClick();
    void Button12Click();
    void Button38Click();
    void Button17Click();
    void Button20Click();

  private:
    void ConnectHandlers();

    std::unique_ptr<Ui::TFormCalib> ui;
    std::unique_ptr<LogBox> log_;  // Memo1
    // The table as last read, all zero before: the fill and the copy work on it.
    vantrel::calib::CalibTableCopy table_;
    std::unique_ptr<CalibInputPage> inputs_;
    std::unique_ptr<CalibOutputPage> outputs_;
    std::unique_ptr<CalibResetPage> reset_;
    std::unique_ptr<CalibLogPanel> logPanel_;
};
