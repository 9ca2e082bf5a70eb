// The page "系统设置" as far as it goes: the communication interface with
// the instrument's address, the serial-port group, and the page's log box
// Memo1, where the link's own log lines go.
#pragma once

#include "link/link_settings.h"
#include "pages/page.h"

class TLogBox;

namespace Ui {
class TForm1;
}
namespace vantrel::settings {
struct AppIni;
}

class SystemPage final : public TPage<Ui::TForm1> {
  public:
    // `log` is Memo1 of this page.
    SystemPage(const TPageContext<Ui::TForm1>& context, TLogBox& log);

    // Start-up: the interface, the address and the serial port from app.ini.
    void Load(const vantrel::settings::AppIni& ini);
    // Close: the same back into the record that is written.
    void Store(vantrel::settings::AppIni& ini) const;
    // The controls of this page the link runs with.
    void FillLinkSettings(vantrel::LinkSettings& s) const;

    // Button92: the serial-port dialog; an open port takes the new settings at once.
    void ChooseSerialPort();
    // Button101 / Button102.
    void OpenSerialPort();
    void CloseSerialPort();

    void LogLine(vantrel::LogTarget target, const QString& text) override;
    void SerialStateChanged(const vantrel::SerialStatus& status) override;

  private:
    void UpdateLabelPort();

    TLogBox& log_;
    QString broadcastAddr_;
    int serialPortNo_ = 1;
    QString serialPortPath_;  // a typed port path, empty when the number names the port
    vantrel::SerialSettings serialSettings_;
    vantrel::SerialStatus serialStatus_;
};
