// The settings the link runs with: the snapshot of the program's controls
// and the serial-port parameters.
#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

namespace vantrel {

struct SerialSettings {
    QString portName;
    qint32 baudRate = 2000000;
    int dataBits = 8;
    int parity = 0;  // 0 none, 2 even, 3 odd, 4 space, 5 mark (QSerialPort's values)
    int stopBits = 1;
    int flowControl = 0;
};

// The item "2-USB" of the interface list; the others are the network.
inline constexpr int kUsbInterface = 2;

// What the communication thread needs to know of the program's controls,
// published as one snapshot.
struct LinkSettings {
    int commInterface = 2;  // 0 Ethernet, 1 WiFi, 2 USB
    QString ipAddress = QStringLiteral("192.168.1.211");
    // ipAddress as its publisher resolved it (a host name looked up once per
    // change of the text, see host_address.h); null: ipAddress is taken as
    // an IP address as it stands.
    QHostAddress resolvedAddress;
    // The publisher is still looking ipAddress up: requests wait (as they
    // do while the USB port is closed) instead of failing on every pass.
    bool addressLookupPending = false;
    QString portText = QStringLiteral("30010");  // converted at every send
    QString broadcastAddress = QStringLiteral("255.255.255.255");
    bool autoRefresh = false;
    int depthIndex = 0;  // item of the sample-depth list
    bool batchUpgrade = false;
    // Network time-outs in a row after which the link reports that the
    // instrument is not answering.
    int noAnswerLimit = 5;
    // The port the program is set to use: what the batch upgrade re-opens,
    // also when the user has not opened it since the program started.
    SerialSettings serial;
};

}  // namespace vantrel
