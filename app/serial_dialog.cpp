/*
 * Builds the serial-port form from the current settings and reads the choices back. Port and baud
 * rate are editable text, while the other boxes carry the QSerialPort value as item data, so their
 * order and wording do not matter to Settings. OK runs Settings as a check before accepting; the
 * caller then calls it again for the values.
 */
#include "serial_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace {

// Selects the entry just added when its value is the current one. With stop bits of 2, the entries
// carry 1, 3 (for 1.5) and 2, so the third matches and index 3 - 1 = 2 is selected. If no value
// matches, the box stays on its first entry.
void AddChoice(QComboBox* box, const QString& text, int value, int current) {
    box->addItem(text, value);
    if (value == current) {
        box->setCurrentIndex(box->count() - 1);
    }
}

}  // namespace

SerialDialog::SerialDialog(const vantrel::SerialSettings& current, QWidget* parent)
    : QDialog(parent),
      port_(new QComboBox(this)),
      baud_(new QComboBox(this)),
      parity_(new QComboBox(this)),
      dataBits_(new QComboBox(this)),
      stopBits_(new QComboBox(this)),
      flow_(new QComboBox(this)) {
    setObjectName(QStringLiteral("SerialSettingsDialog"));
    setWindowTitle(tr("设置串口"));

    port_->setObjectName(QStringLiteral("ComboBoxSerialPort"));
    // Must come before setCurrentText: an editable box shows any text, a fixed one only a listed
    // entry. A configured port that is unplugged thus still appears.
    port_->setEditable(true);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        port_->addItem(info.systemLocation());
    }
    port_->setCurrentText(current.portName);

    baud_->setObjectName(QStringLiteral("ComboBoxBaudRate"));
    baud_->setEditable(true);
    for (const int rate : {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600, 2000000}) {
        baud_->addItem(QString::number(rate));
    }
    // A rate outside the list is shown as typed text.
    baud_->setCurrentText(QString::number(current.baudRate));

    AddChoice(parity_, tr("无校验"), QSerialPort::NoParity, current.parity);
    AddChoice(parity_, tr("奇校验"), QSerialPort::OddParity, current.parity);
    AddChoice(parity_, tr("偶校验"), QSerialPort::EvenParity, current.parity);
    AddChoice(parity_, QStringLiteral("Mark"), QSerialPort::MarkParity, current.parity);
    AddChoice(parity_, QStringLiteral("Space"), QSerialPort::SpaceParity, current.parity);
    for (const int bits : {5, 6, 7, 8}) {
        AddChoice(dataBits_, QString::number(bits), bits, current.dataBits);
    }
    AddChoice(stopBits_, QStringLiteral("1"), QSerialPort::OneStop, current.stopBits);
    AddChoice(stopBits_, QStringLiteral("1.5"), QSerialPort::OneAndHalfStop, current.stopBits);
    AddChoice(stopBits_, QStringLiteral("2"), QSerialPort::TwoStop, current.stopBits);
    AddChoice(flow_, tr("无"), QSerialPort::NoFlowControl, current.flowControl);
    AddChoice(flow_, QStringLiteral("RTS/CTS"), QSerialPort::HardwareControl, current.flowControl);
    AddChoice(flow_, QStringLiteral("XON/XOFF"), QSerialPort::SoftwareControl, current.flowControl);

    auto* form = new QFormLayout(this);
    form->addRow(tr("端口："), port_);
    form->addRow(tr("波特率："), baud_);
    form->addRow(tr("奇偶校验："), parity_);
    form->addRow(tr("数据位："), dataBits_);
    form->addRow(tr("停止位："), stopBits_);
    form->addRow(tr("流控制："), flow_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    // An invalid baud rate keeps the dialog open for correction; the values read here are thrown
    // away.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        vantrel::SerialSettings checked;
        if (Settings(checked)) {
            accept();
        } else {
            QMessageBox::warning(this, windowTitle(), tr("波特率无效"));
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool SerialDialog::Settings(vantrel::SerialSettings& out) const {
    bool ok = false;
    const int baud = baud_->currentText().trimmed().toInt(&ok);
    // toInt fails for empty text, "9600x" or a number too large for int; "0" and "-1" convert but
    // are refused by the second test. In each case `out` is left untouched.
    if (!ok || baud <= 0) {
        return false;
    }
    out.portName = port_->currentText().trimmed();
    out.baudRate = baud;
    out.parity = parity_->currentData().toInt();
    out.dataBits = dataBits_->currentData().toInt();
    out.stopBits = stopBits_->currentData().toInt();
    out.flowControl = flow_->currentData().toInt();
    return true;
}
