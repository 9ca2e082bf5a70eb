// Texts of a scan answer: the line the device list shows for it and the
// detail boxes of the selected instrument.
#pragma once

#include <QString>
#include <QTime>

#include "discovery/device_record.h"

namespace vantrel::discovery {

// "MAC = ..,IP = ..,HardVer = ..,SoftVer = .." (no blank after the commas).
QString ScanListLine(const DeviceRecord& record);
// "hh:mm:ss, ": the arrival time in front of a list line.
QString ScanTimePrefix(const QTime& time);

// The detail boxes, in the order the scan start clears them.
struct DeviceDetails {
    QString cpuId;  // six groups of two bytes in upper-case hex
    QString mac;
    QString hardwareVersion;
    QString softwareVersion;
    QString ip;
    QString netmask;
    QString gateway;
    QString port;
    QString systemIp;
    QString systemPort;
};
DeviceDetails DeviceDetailTexts(const DeviceRecord& record);

}  // namespace vantrel::discovery
