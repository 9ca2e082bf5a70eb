// The network-parameter write: the six editable detail boxes of the selected
// instrument become one MAC-prefixed broadcast 10H of 10 registers at 0xFF0B.
// Checked in the order the user reads the boxes; the first failure is the
// one reported and nothing is sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QString>

#include "frame/modbus_frame.h"

namespace vantrel::discovery {

// The texts of the boxes, as typed.
struct NetworkParamTexts {
    QString localIp;  // EditLocalIP
    QString netmask;  // EditNetMask
    QString gateway;  // EditGateWay
    QString port;     // EditJkxPort
    QString sysIp;    // EditSysIP
    QString sysPort;  // EditSysPort
};

inline constexpr std::size_t kNetworkParamFrameLength = 15 + 2 * 10;

struct NetworkParamWrite {
    frame::Mac mac{};
    // IP, mask, gateway (two words each, a·256 + b then c·256 + d), port,
    // management IP (two words), management port.
    std::array<std::uint16_t, 10> words{};
    std::array<std::uint8_t, kNetworkParamFrameLength> frame{};
};

// Either the request or the message that refuses it.
struct NetworkParamResult {
    std::optional<NetworkParamWrite> write;
    QString error;
};

// "a.b.c.d": exactly four decimal parts, each 0..255; blanks around the
// whole text are ignored. Anything else is refused, so the instrument never
// takes an address nobody typed.
std::optional<std::array<std::uint8_t, 4>> ParseAddress(const QString& text);

// `selectedMac` is the MAC of the selected list line, or none when no line
// is selected.
NetworkParamResult BuildNetworkParamWrite(const std::optional<frame::Mac>& selectedMac,
                                          const NetworkParamTexts& texts);

}  // namespace vantrel::discovery
