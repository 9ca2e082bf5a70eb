// The page "系统设置" as far as it goes: the communication interface with
// the instrument's address, the serial-port group, and the page's log box
// Memo1, where the link's own log lines go.
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QHostInfo>
#include <QObject>

#include "link/link_settings.h"
#include "pages/page.h"

class LogBox;

namespace Ui {
class TForm1;
}
namespace vantrel::settings {
struct AppIni;
}

class SystemPage final : public Page<Ui::TForm1> {
    Q_DECLARE_TR_FUNCTIONS(SystemPage)

  public:
    // `log` is Memo1 of this page; `publish` hands the link settings of all
    // pages to the link, for a change that comes later than its control's
    // signal (a host name looked up).
    SystemPage(const PageContext<Ui::TForm1>& context, LogBox& log, std::function<void()> publish);
    ~SystemPage() override;

    // Start-up: the interface, the address and the serial port from app.ini.
    void Load(const vantrel::settings::AppIni& ini);
    // Close: the same back into the record that is written.
    void Store(vantrel::settings::AppIni& ini) const;
    // The controls of this page the link runs with.
    void FillLinkSettings(vantrel::LinkSettings& s) const;

    // EditVantrelIPAddr changed: an IPv4 literal is the address at once; a
    // host name is looked up once (a lookup for an older text is dropped)
    // and its address published only while the box still holds that name.
    void AddressChanged();

    // Button92: the serial-port dialog; an open port takes the new settings
    // at once, a closed one is what the next (batch) open uses.
    void ChooseSerialPort();
    // Button101 / Button102.
    void OpenSerialPort();
    void CloseSerialPort();

    void Report(const vantrel::LinkReport& report) override;

  private:
    // The reports it shows.
    void LogLine(vantrel::LogTarget target, const QString& text);
    void SerialStateChanged(const vantrel::SerialStatus& status);

    void UpdateLabelPort();
    void LookedUp(const QString& text, const QHostInfo& info);
    void AbortLookup();

    LogBox& log_;
    std::function<void()> publish_;
    QHostAddress resolved_;  // the address of resolvedFor_, null while unknown
    QString resolvedFor_;
    int lookupId_ = -1;
    QObject lookupContext_;  // receives the lookup's result; gone with the page
    QString broadcastAddr_;
    int serialPortNo_ = 1;
    int noAnswerLimit_ = 5;
    QString serialPortPath_;  // a typed port path, empty when the number names the port
    vantrel::SerialSettings serialSettings_;
    vantrel::SerialStatus serialStatus_;
};
