/*
 * Lets the operator load a firmware file and drives the upgrade from the window. LoadFile fills
 * file_, StartDownload hands its image to the link, and progress and messages come back through
 * Report to the label, bar and log. The CPU commands are register writes queued in the link's
 * inbox. portOpen_ follows the link's serial reports and decides whether a download may start.
 */
#include "pages/upgrade_page.h"

#include <QFileDialog>

#include "link/link_settings.h"
#include "link_shared.h"
#include "log_box.h"
#include "pages/message_box.h"
#include "registers/register_map.h"
#include "ui_Unitmain.h"
#include "ui_upgrade_page.h"

namespace upgrade = vantrel::upgrade;

UpgradePage::UpgradePage(const PageContext<Ui::TForm1>& context, LogBox& log)
    : Page(context), log_(log), controls_(std::make_unique<Ui::UpgradePageForm>()) {
    // The group box owns the panel and its widgets; controls_ holds only the pointers to them.
    auto* panel = new QWidget(ui.GroupBoxUpgrade);
    controls_->setupUi(panel);
    ui.layout28->addWidget(panel, 1, 0);
    // The window's one open dialog: whichever page makes it first, the
    // others use it, so it keeps the folder and filter chosen last.
    openDialog_ = window_.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
    if (openDialog_ == nullptr) {
        // The window owns the dialog, so the page never deletes it, and the object name is what
        // lets another page find it.
        openDialog_ = new QFileDialog(&window_);
        openDialog_->setObjectName(QStringLiteral("OpenDialog1"));
        openDialog_->setOption(QFileDialog::DontUseNativeDialog);
    }
}

UpgradePage::~UpgradePage() = default;

bool UpgradePage::UsbSelected() const {
    return ui.ComboBoxCommPort->currentIndex() == vantrel::kUsbInterface;
}

void UpgradePage::OpenFile() {
    // Set at each opening, since another user of the shared dialog may have changed the mode.
    openDialog_->setFileMode(QFileDialog::ExistingFile);
    // The check for an empty selection protects constFirst below, which needs at least one entry.
    if (openDialog_->exec() != QDialog::Accepted || openDialog_->selectedFiles().isEmpty()) {
        return;
    }
    LoadFile(openDialog_->selectedFiles().constFirst());
}

void UpgradePage::LoadFile(const QString& path) {
    const upgrade::LoadResult result = file_.Load(path);
    if (result == upgrade::LoadResult::Loaded) {
        // The dialog is shared with the Lua page: say which file is the image.
        log_.Add(
            tr("已打开固件文件：%1，%2字节").arg(file_.Image().fileName).arg(file_.Image().Size()));
        return;
    }
    const QString message = upgrade::LoadMessage(result);
    if (message.isEmpty()) {
        return;  // a file that cannot be opened: silently
    }
    OpenMessageBox(window_, QMessageBox::Information, QStringLiteral("UpgradeFileBox"), message);
}

void UpgradePage::EnterBoot() {
    if (!UsbSelected()) {
        log_.Add(tr("升级固件，需要选择USB通信接口"));
        return;
    }
    link_.inbox.QueueWriteRegister(vantrel::reg::kCpuControl, vantrel::reg::kCpuEnterBoot);
}

// A wrong interface is reported in the log, a closed port in the label; in both cases nothing is
// started and the progress bar stays as it is.
void UpgradePage::StartDownload() {
    if (!UsbSelected()) {
        log_.Add(tr("升级固件，需要选择USB通信接口"));
        return;
    }
    if (!portOpen_) {
        controls_->LabelUpgrade->setText(tr("请打开串口"));
        return;
    }
    // The link holds on to the image it was handed: a file opened meanwhile
    // is a new image and does not change the one being written.
    controls_->ProgressBarUpgrade->setValue(0);
    link_.upgrade.Start(file_.Shared());
}

void UpgradePage::StopUpgrade() {
    link_.upgrade.Stop();
    log_.Add(tr("升级已终止"));
}

// Unlike EnterBoot this does not ask for the USB interface: the write is queued whichever one is
// selected.
void UpgradePage::ResetCpu() {
    link_.inbox.QueueWriteRegister(vantrel::reg::kCpuControl, vantrel::reg::kCpuReset);
}

void UpgradePage::ClearLog() {
    ui.Memo1->clear();
}

void UpgradePage::SerialStateChanged(const vantrel::SerialStatus& status) {
    portOpen_ = status.open;
}

void UpgradePage::UpgradeMessage(vantrel::UpgradeShow how, const QString& text) {
    // The two tests work by exclusion: Log skips the label, Label skips the log, and any other
    // value shows the text in both places.
    if (how != vantrel::UpgradeShow::Log) {
        controls_->LabelUpgrade->setText(text);
    }
    if (how != vantrel::UpgradeShow::Label) {
        log_.Add(text);
    }
}

void UpgradePage::UpgradeProgress(int percent, int seconds) {
    // This replaces whatever text UpgradeMessage last put in the label.
    controls_->LabelUpgrade->setText(upgrade::ProgressLabel(percent));
    controls_->ProgressBarUpgrade->setValue(percent);
    controls_->LabelUPDTime->setText(upgrade::ElapsedLabel(seconds));
}

void UpgradePage::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report,
        [this](const vantrel::report::SerialStateChanged& r) { SerialStateChanged(r.status); },
        [this](const vantrel::report::UpgradeMessage& r) { UpgradeMessage(r.how, r.text); },
        [this](const vantrel::report::UpgradeProgress& r) {
            UpgradeProgress(r.percent, r.seconds);
        });
}
