/*
 * Runs the device scan from the user's side and keeps the found instruments in devices_, in step
 * with the lines of ListBox1. StartScan empties both and queues the scan; each answer comes back
 * through Report to DeviceFound, which adds a record and a line. ShowSelected copies the current
 * line's record into the edit boxes, and WriteNetworkParams sends the boxes' text back to that
 * instrument, found by the MAC in its record.
 */
#include "pages/scan_page.h"

#include <QGridLayout>
#include <QTime>

#include "discovery/network_params.h"
#include "discovery/scan_list.h"
#include "link/link_settings.h"
#include "link_shared.h"
#include "log_box.h"
#include "pages/message_box.h"
#include "pages/ui_scan_page.h"
#include "registers/register_map.h"
#include "ui_Unitmain.h"

namespace discovery = vantrel::discovery;

ScanPage::ScanPage(const PageContext<Ui::TForm1>& context, LogBox& log)
    : Page(context), panel_(std::make_unique<Ui::ScanPageForm>()), log_(log) {
    auto* panel = new QWidget(ui.GroupBoxScan);
    panel_->setupUi(panel);
    // Below the scan port, the one control the group's own form has.
    auto* group = qobject_cast<QGridLayout*>(ui.GroupBoxScan->layout());
    // Rows count from 0, so rowCount() is the first row below those in use: a grid with one row
    // gets the panel in row 1, across all its columns.
    group->addWidget(panel, group->rowCount(), 0, 1, group->columnCount());
    // DeviceFound stops at this number, so the records are never moved by a later push_back.
    devices_.reserve(discovery::kMaxDevices);
}

// Defined here because the header only declares ScanPageForm, and unique_ptr needs the whole type
// to delete it.
ScanPage::~ScanPage() = default;

// Both refusals come before anything is cleared, so a scan that cannot start leaves the earlier
// results in place.
void ScanPage::StartScan() {
    if (ui.CheckBoxAutoReadWave->isChecked()) {
        log_.Add(tr("请关闭自动刷新波形再开始扫描"));
        return;
    }
    if (ui.ComboBoxCommPort->currentIndex() == vantrel::kUsbInterface) {
        log_.Add(tr("通信接口选择以太网或WiFi再开始扫描"));
        return;
    }
    // The table is emptied before the list: a change of the current row while the list clears then
    // finds no record in ShowSelected, which returns without filling the boxes.
    devices_.clear();
    panel_->ListBox1->clear();
    ClearDetails();
    link_.inbox.QueueScan();
    log_.Add(tr("开始自动搜索Vantrel..."));
}

void ScanPage::ClearDevices() {
    devices_.clear();
    panel_->ListBox1->clear();
    ClearDetails();
}

void ScanPage::ClearDetails() {
    Ui::ScanPageForm& p = *panel_;
    for (QLineEdit* box :
         {p.EditCpuID, p.EditMac, p.EditHardVer, p.EditSoftVer, p.EditLocalIP, p.EditNetMask,
          p.EditGateWay, p.EditJkxPort, p.EditSysIP, p.EditSysPort}) {
        box->clear();
    }
}

void ScanPage::ShowSelected() {
    const int row = panel_->ListBox1->currentRow();
    // currentRow() is -1 when no line is selected. The upper limit covers a list that still has
    // lines while the table is already empty.
    if (row < 0 || row >= static_cast<int>(devices_.size())) {
        return;
    }
    const discovery::DeviceDetails d =
        discovery::DeviceDetailTexts(devices_[static_cast<std::size_t>(row)]);
    Ui::ScanPageForm& p = *panel_;
    p.EditCpuID->setText(d.cpuId);
    p.EditMac->setText(d.mac);
    p.EditHardVer->setText(d.hardwareVersion);
    p.EditSoftVer->setText(d.softwareVersion);
    p.EditLocalIP->setText(d.ip);
    // From now on every unicast request goes to this instrument.
    ui.EditVantrelIPAddr->setText(d.ip);
    p.EditNetMask->setText(d.netmask);
    p.EditGateWay->setText(d.gateway);
    p.EditJkxPort->setText(d.port);
    p.EditSysIP->setText(d.systemIp);
    p.EditSysPort->setText(d.systemPort);
}

void ScanPage::DeviceFound(const discovery::DeviceRecord& record, int) {
    // The link reports an answer only while its own table has room, but it
    // keeps counting across "清屏"; this table holds what the list shows.
    // An answer that finds it full is dropped, so line n always shows record n.
    if (devices_.size() >= static_cast<std::size_t>(discovery::kMaxDevices)) {
        return;
    }
    // The record goes in before its line, so a selection change caused by the new line already
    // finds its record.
    devices_.push_back(record);
    const QString line =
        discovery::ScanTimePrefix(QTime::currentTime()) + discovery::ScanListLine(record);
    panel_->ListBox1->addItem(line);
    const QString result = tr("已扫描到: %1").arg(devices_.size());
    panel_->LabelResult->setText(result);
    log_.Add(line);
    log_.Add(result);
    // The first instrument found stays the selected one.
    panel_->ListBox1->setCurrentRow(0);
    ShowSelected();
}

// The MAC comes from the selected record, while the addresses and ports come from the boxes, where
// the user may have changed them. Without a selected record the MAC is left empty and passed on
// so; BuildNetworkParamWrite returns either a write or the error text to show.
void ScanPage::WriteNetworkParams() {
    const int row = panel_->ListBox1->currentRow();
    std::optional<vantrel::frame::Mac> mac;
    if (row >= 0 && row < static_cast<int>(devices_.size())) {
        mac = devices_[static_cast<std::size_t>(row)].mac;
    }
    const Ui::ScanPageForm& p = *panel_;
    const discovery::NetworkParamResult built = discovery::BuildNetworkParamWrite(
        mac, {p.EditLocalIP->text(), p.EditNetMask->text(), p.EditGateWay->text(),
              p.EditJkxPort->text(), p.EditSysIP->text(), p.EditSysPort->text()});
    if (!built.write) {
        ShowMessage(built.error);
        return;
    }
    // Sent as a broadcast with the MAC in it, not to the IP address in EditVantrelIPAddr. A false
    // result means the request was not queued, and the result caption then stays as it was.
    if (!link_.inbox.BroadcastWriteRegisters(built.write->mac, vantrel::reg::kNetworkParams,
                                             built.write->words)) {
        ShowMessage(tr("发送队列已满，IP参数未发送"));
        return;
    }
    // Reached once the write is queued; it does not say that the instrument has taken the new
    // values.
    panel_->LabelResult->setText(QStringLiteral("---"));
}

void ScanPage::ShowMessage(const QString& text) {
    OpenMessageBox(window_, QMessageBox::Information, QStringLiteral("NetworkParamMessage"), text);
}

void ScanPage::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report, [this](const vantrel::report::DeviceFound& r) { DeviceFound(r.record, r.index); });
}
