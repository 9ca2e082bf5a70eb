// The group "以太网和WiFi搜索" of the page "系统设置": the device scan, the
// list of answers with the selected instrument's details, and the write of
// new network parameters into that instrument.
//
// The window's device table lives here, on the main thread: entry i is line
// i of ListBox1, and both grow only together, up to kMaxDevices.
#pragma once

#include <memory>
#include <vector>

#include <QCoreApplication>

#include "discovery/device_record.h"
#include "pages/page.h"

class LogBox;

namespace Ui {
class TForm1;
class ScanPageForm;
}  // namespace Ui

class ScanPage final : public Page<Ui::TForm1> {
    Q_DECLARE_TR_FUNCTIONS(ScanPage)

  public:
    // `log` is Memo1 of this page. The panel goes into the group box.
    ScanPage(const PageContext<Ui::TForm1>& context, LogBox& log);
    ~ScanPage() override;

    // The panel's controls, for the window to connect.
    const Ui::ScanPageForm& Panel() const { return *panel_; }

    // Button2 "搜索设备".
    void StartScan();
    // Button3 "清屏": the table, the list and the details; the log, the
    // result caption and the instrument's address stay.
    void ClearDevices();
    // ListBox1: the selected line's record into the detail boxes and its IP
    // address into EditVantrelIPAddr.
    void ShowSelected();
    // Button1 "修改IP参数".
    void WriteNetworkParams();

    void Report(const vantrel::LinkReport& report) override;

  private:
    // The reports it shows.
    void DeviceFound(const vantrel::discovery::DeviceRecord& record, int index);

    void ClearDetails();
    void ShowMessage(const QString& text);

    std::unique_ptr<Ui::ScanPageForm> panel_;
    LogBox& log_;
    std::vector<vantrel::discovery::DeviceRecord> devices_;
};
