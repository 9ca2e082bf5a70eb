#include "link/link_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "transport/ports.h"

namespace vantrel {

LinkThread::LinkThread(LinkInbox& inbox, CaptureHandOver& capture, LinkEvents& events,
                       SequencerExtension* extension)
    : inbox_(inbox), capture_(capture), events_(events), extension_(extension) {
    setObjectName(QStringLiteral("Thread1"));
}

LinkThread::~LinkThread() {
    Stop();
}

void LinkThread::Stop() {
    stop_.store(true, std::memory_order_release);
    inbox_.WakeSignal().Signal();
    // The loop may be handing a report over to this very thread and waiting
    // for it: keep serving those until the loop has ended.
    while (!wait(QDeadlineTimer(5))) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // wait() orders us after the loop through a lock inside Qt that a race
    // detector cannot see; this load pairs with run()'s last store, so
    // whatever the loop wrote is visibly ours once Stop returns.
    static_cast<void>(ended_.load(std::memory_order_acquire));
}

void LinkThread::run() {
    {
        QtUdpPort udp;
        QtSerialPort serial;
        PollWaiter waiter(udp, serial, inbox_.WakeSignal());
        CommLoop loop(inbox_, capture_, udp, serial, waiter, clock_, events_);
        loop.SetExtension(extension_);
        loop.Run(stop_);
    }
    // The thread's last action of our own: the transports are gone.
    ended_.store(true, std::memory_order_release);
}

}  // namespace vantrel
