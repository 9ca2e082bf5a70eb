/*
 * Formats a device record for display, as one list line or as separate detail texts. Both go
 * through the same helpers, so an address, MAC or version reads the same in the list and in the
 * boxes.
 */
#include "discovery/scan_list.h"

namespace vantrel::discovery {
namespace {

// Two digits per byte keep leading zeros: 0x0A shows as "0A". The braces widen each byte to the
// unsigned that %X expects.
QString MacText(const std::array<std::uint8_t, 6>& m) {
    return QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", unsigned{m[0]}, unsigned{m[1]},
                             unsigned{m[2]}, unsigned{m[3]}, unsigned{m[4]}, unsigned{m[5]});
}

QString AddressText(const std::array<std::uint8_t, 4>& a) {
    return QString::asprintf("%d.%d.%d.%d", int{a[0]}, int{a[1]}, int{a[2]}, int{a[3]});
}

// Four hex digits, not a decimal number: 0x0102 shows as "0102", where decimal would give 258.
QString VersionText(std::uint16_t v) {
    return QString::asprintf("%04X", unsigned{v});
}

}  // namespace

QString ScanListLine(const DeviceRecord& r) {
    return QStringLiteral("MAC = ") + MacText(r.mac) + QStringLiteral(",IP = ") +
           AddressText(r.ip) + QStringLiteral(",HardVer = ") + VersionText(r.hardwareVersion) +
           QStringLiteral(",SoftVer = ") + VersionText(r.softwareVersion);
}

// An invalid QTime returns -1 for each part and would show as "-1:-1:-1, ".
QString ScanTimePrefix(const QTime& t) {
    return QString::asprintf("%02d:%02d:%02d, ", t.hour(), t.minute(), t.second());
}

DeviceDetails DeviceDetailTexts(const DeviceRecord& r) {
    const auto& c = r.cpuId;
    DeviceDetails d;
    d.cpuId = QString::asprintf("%02X%02X %02X%02X %02X%02X %02X%02X %02X%02X %02X%02X",
                                unsigned{c[0]}, unsigned{c[1]}, unsigned{c[2]}, unsigned{c[3]},
                                unsigned{c[4]}, unsigned{c[5]}, unsigned{c[6]}, unsigned{c[7]},
                                unsigned{c[8]}, unsigned{c[9]}, unsigned{c[10]}, unsigned{c[11]});
    d.mac = MacText(r.mac);
    d.hardwareVersion = VersionText(r.hardwareVersion);
    d.softwareVersion = VersionText(r.softwareVersion);
    d.ip = AddressText(r.ip);
    d.netmask = AddressText(r.netmask);
    d.gateway = AddressText(r.gateway);
    // The 16-bit fields are shown unsigned.
    d.port = QString::number(unsigned{r.port});
    d.systemIp = AddressText(r.systemIp);
    d.systemPort = QString::number(unsigned{r.systemPort});
    return d;
}

}  // namespace vantrel::discovery
