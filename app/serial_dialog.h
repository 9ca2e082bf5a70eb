// The serial port's settings dialog: port (listed, or typed for ports the
// system does not list, such as pseudo-terminals), baud rate, parity, data
// bits, stop bits and flow control.
#pragma once

#include <QDialog>

#include "link/link_settings.h"

class QComboBox;

class SerialDialog : public QDialog {
    Q_OBJECT

  public:
    SerialDialog(const vantrel::SerialSettings& current, QWidget* parent);
    // The settings as the dialog shows them; false when the baud rate is not
    // a positive number.
    bool Settings(vantrel::SerialSettings& out) const;

  private:
    QComboBox* port_;
    QComboBox* baud_;
    QComboBox* parity_;
    QComboBox* dataBits_;
    QComboBox* stopBits_;
    QComboBox* flow_;
};
