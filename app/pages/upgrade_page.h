// The group box "固件升级" of the page "系统设置": the firmware file, the
// boot-loader and reset commands, and the upgrade itself, which runs as the
// link's own steps on the communication thread; this page starts and stops
// it and shows what it reports (LabelUpgrade, the progress bar, LabelUPDTime
// and Memo1).
#pragma once

#include <memory>

#include <QCoreApplication>

#include "pages/page.h"
#include "upgrade/firmware_image.h"

class QFileDialog;
class LogBox;

namespace Ui {
class TForm1;
class UpgradePageForm;
}  // namespace Ui

class UpgradePage final : public Page<Ui::TForm1> {
    Q_DECLARE_TR_FUNCTIONS(UpgradePage)

  public:
    // `log` is Memo1 of this page.
    UpgradePage(const PageContext<Ui::TForm1>& context, LogBox& log);
    ~UpgradePage() override;

    // Button105 "1.打开文件": the open dialog, then LoadFile.
    void OpenFile();
    // The chosen file; a refused one leaves the image loaded before it.
    void LoadFile(const QString& path);
    // Button104 "2.进入Boot".
    void EnterBoot();
    // Button103 "3.开始下载".
    void StartDownload();
    // ButtonStopUpgrade "终止升级".
    void StopUpgrade();
    // Button106 "复位CPU".
    void ResetCpu();
    // Button107 "清屏".
    void ClearLog();

    void Report(const vantrel::LinkReport& report) override;

    // The page's controls, for the window's slots.
    Ui::UpgradePageForm& Controls() { return *controls_; }

  private:
    // The reports it shows.
    void SerialStateChanged(const vantrel::SerialStatus& status);
    void UpgradeMessage(vantrel::UpgradeShow how, const QString& text);
    void UpgradeProgress(int percent, int seconds);

    bool UsbSelected() const;

    LogBox& log_;
    std::unique_ptr<Ui::UpgradePageForm> controls_;
    QFileDialog* openDialog_;
    vantrel::upgrade::FirmwareFile file_;
    bool portOpen_ = false;
};
