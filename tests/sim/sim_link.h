// A Link of the program's core aimed at a simulator process, for the tests
// that run the real link against it.
#pragma once

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QString>

#include "link/link_thread.h"
#include "sim_process.h"

namespace vantrel::sim::test {

// Runs the main thread's events, where the link hands its reports over,
// until `done` holds or `limit` has passed; false on the limit.
template <typename P>
bool WaitFor(P&& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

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
