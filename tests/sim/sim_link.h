// A Link of the program's core aimed at a simulator process, for the tests
// that run the real link against it.
#pragma once

#include <QString>

#include "link/link_thread.h"
#include "sim_process.h"

namespace vantrel::sim::test {

// Settings for the simulator's UDP port or, with `serial`, its
// pseudo-terminal, whose opening is asked of the link as well. The caller
// adds what else it needs and publishes them.
inline LinkSettings AimAtSimulator(Link& link, const SimProcess& sim, bool serial) {
    LinkSettings settings;
    if (serial) {
        settings.commInterface = 2;
        SerialSettings port;
        port.portName = QString::fromStdString(sim.SerialPath());
        link.Inbox().RequestSerialOpen(port);
    } else {
        settings.commInterface = 0;
        settings.ipAddress = QStringLiteral("127.0.0.1");
        settings.portText = QString::number(sim.UdpPort());
        settings.broadcastAddress = QStringLiteral("127.255.255.255");
    }
    return settings;
}

}  // namespace vantrel::sim::test
