/*
 * Carries the communication settings between app.ini, the page's controls and the link, and shows
 * what the link reports back. An address edit goes through AddressChanged and, for a host name,
 * LookedUp; resolved_, resolvedFor_ and lookupId_ must stay in step between them, because
 * FillLinkSettings reads all three. Opening and closing the port are only requests to the link's
 * inbox: the outcome comes back through Report and is kept in serialStatus_.
 */
#include "pages/system_page.h"

#include "frame/text_codec.h"
#include "link_shared.h"
#include "log_box.h"
#include "pages/message_box.h"
#include "serial_dialog.h"
#include "settings/app_ini.h"
#include "settings/serial_port.h"
#include "transport/host_address.h"
#include "ui_Unitmain.h"

namespace settings = vantrel::settings;

SystemPage::SystemPage(const PageContext<Ui::TForm1>& context, LogBox& log,
                       std::function<void()> publish)
    : Page(context), log_(log), publish_(std::move(publish)) {}

// The lookup's callback captures this page, so a pending one is ended before the members go.
SystemPage::~SystemPage() {
    AbortLookup();
}

void SystemPage::Load(const settings::AppIni& ini) {
    // Set before the controls: each change of theirs publishes the link settings.
    broadcastAddr_ = ini.broadcastAddr;
    serialPortNo_ = ini.param.SerialPortNo;
    serialPortPath_ = ini.serialPortPath;
    noAnswerLimit_ = ini.noAnswerLimit;
    ui.EditVantrelIPAddr->setText(vantrel::FromInstrumentText(
        ini.param.IPAddr.constData(), static_cast<std::size_t>(ini.param.IPAddr.size())));
    ui.ComboBoxCommPort->setCurrentIndex(ini.param.CommInterface);
    // Only the port name comes from the ini; baud rate, parity and the rest keep the values
    // serialSettings_ already has.
    serialSettings_.portName = settings::SerialPortName(serialPortNo_, serialPortPath_);
}

// broadcastAddr and noAnswerLimit are not written back, so the record keeps whatever the caller
// has in them.
void SystemPage::Store(settings::AppIni& ini) const {
    ini.param.CommInterface = ui.ComboBoxCommPort->currentIndex();
    ini.param.IPAddr = vantrel::ToInstrumentText(ui.EditVantrelIPAddr->text());
    ini.param.SerialPortNo = serialPortNo_;
    ini.serialPortPath = serialPortPath_;
}

void SystemPage::FillLinkSettings(vantrel::LinkSettings& s) const {
    s.commInterface = ui.ComboBoxCommPort->currentIndex();
    s.ipAddress = ui.EditVantrelIPAddr->text();
    // Never the address of an earlier text.
    s.resolvedAddress = resolvedFor_ == s.ipAddress ? resolved_ : QHostAddress();
    // A pending name and a failed one both have a null address; this flag tells the link which of
    // the two it is.
    s.addressLookupPending = lookupId_ != -1;
    s.portText = ui.EditScanPort->text();
    s.broadcastAddress = broadcastAddr_;
    s.batchUpgrade = ui.CheckBoxAutoUpgrade->isChecked();
    s.noAnswerLimit = noAnswerLimit_;
    s.serial = serialSettings_;
}

// An id of -1 means no lookup is running, so this may be called at any time. Resetting the id also
// makes LookedUp drop a result that still arrives.
void SystemPage::AbortLookup() {
    if (lookupId_ != -1) {
        link_.hostLookup->Abort(lookupId_);
        lookupId_ = -1;
    }
}

void SystemPage::AddressChanged() {
    AbortLookup();
    const QString text = ui.EditVantrelIPAddr->text();
    bool needsLookup = false;
    // A literal gives its address here; for a host name the address stays null until LookedUp
    // fills it in.
    resolved_ = vantrel::ParseHostLiteral(text, &needsLookup).address;
    // The text is kept untrimmed, since FillLinkSettings compares it with the box's text as it
    // stands.
    resolvedFor_ = text;
    if (needsLookup) {
        // Once per change, not per send: the link only ever sends to an address.
        lookupId_ =
            link_.hostLookup->Start(text.trimmed(), &lookupContext_,
                                    [this, text](const QHostInfo& info) { LookedUp(text, info); });
    }
    // Published even while a lookup runs, so that the link gives up the old address at once.
    publish_();
}

void SystemPage::LookedUp(const QString& text, const QHostInfo& info) {
    // A result counts only if it belongs to the latest lookup and the box still holds the text
    // that lookup was started for.
    if (info.lookupId() != lookupId_ || ui.EditVantrelIPAddr->text() != text) {
        return;
    }
    // Cleared before publishing, or the link would still be told that a lookup is pending.
    lookupId_ = -1;
    const vantrel::HostAddress host = vantrel::HostAddressFromLookup(text, info);
    if (host.Ok()) {
        resolved_ = host.address;
    } else {
        log_.Add(tr("无法解析主机名: %1").arg(text.trimmed()));
    }
    // Either way the link stops waiting: with no address its sends fail
    // and say so.
    publish_();
}

void SystemPage::ChooseSerialPort() {
    SerialDialog dialog(serialSettings_, &window_);
    vantrel::SerialSettings chosen;
    if (dialog.exec() == QDialog::Accepted && dialog.Settings(chosen)) {
        serialSettings_ = chosen;
        // A name that maps to a number is stored as the number, with the path cleared; any other
        // name is stored as the path, which leaves the old number in place.
        if (const auto number = settings::SerialPortNumber(chosen.portName)) {
            serialPortNo_ = *number;
            serialPortPath_.clear();
        } else {
            serialPortPath_ = chosen.portName;
        }
        if (serialStatus_.open) {
            link_.inbox.RequestSerialOpen(serialSettings_);
        }
        publish_();
    }
    // While the port is open the label keeps the old values until the link reports the new state.
    UpdateLabelPort();
}

void SystemPage::OpenSerialPort() {
    link_.inbox.RequestSerialOpen(serialSettings_);
}

void SystemPage::CloseSerialPort() {
    link_.inbox.RequestSerialClose();
}

void SystemPage::LogLine(vantrel::LogTarget target, const QString& text) {
    if (target == vantrel::LogTarget::Main) {
        log_.Add(text);
    }
}

void SystemPage::SerialStateChanged(const vantrel::SerialStatus& status) {
    // Stored first, because UpdateLabelPort and ChooseSerialPort read the state from here.
    serialStatus_ = status;
    UpdateLabelPort();
    if (!status.error.isEmpty()) {
        OpenMessageBox(window_, QMessageBox::Warning, QStringLiteral("SerialErrorBox"),
                       status.error);
    }
}

void SystemPage::UpdateLabelPort() {
    // A lost port is tested first, so it takes precedence over the open flag.
    if (serialStatus_.lost) {
        // Until the link has it open again.
        ui.LabelPort->setText(tr("串口已断开"));
        return;
    }
    const bool open = serialStatus_.open;
    // An open port shows what it was opened with; a closed one what the next open will use.
    const QString& port = open ? serialStatus_.portName : serialSettings_.portName;
    const qint32 baud = open ? serialStatus_.baudRate : serialSettings_.baudRate;
    const int parity = open ? serialStatus_.parity : serialSettings_.parity;
    ui.LabelPort->setText(settings::SerialStatusText(open, port, baud, parity));
}

void SystemPage::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report, [this](const vantrel::report::LogLine& r) { LogLine(r.target, r.text); },
        [this](const vantrel::report::SerialStateChanged& r) { SerialStateChanged(r.status); });
}
