// Where a request came from; Lua output goes back there.
#pragma once

#include <QHostAddress>

namespace vantrel::sim {

enum class Transport { Udp, Serial };

struct Peer {
    Transport transport = Transport::Udp;
    QHostAddress address;
    quint16 port = 0;
};

}  // namespace vantrel::sim
