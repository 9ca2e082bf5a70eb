// The communication thread: owns the real transports and runs the loop until
// it is stopped. Its transports are created on the thread itself, as the
// sockets require.
#pragma once

#include <atomic>

#include <QThread>

#include "link/clock.h"
#include "link/comm_loop.h"
#include "reports/link_events.h"
#include "sequencer/capture_hand_over.h"
#include "sequencer/link_inbox.h"

namespace vantrel {

class LinkThread final : public QThread {
  public:
    LinkThread(LinkInbox& inbox, CaptureHandOver& capture, LinkEvents& events,
               SequencerExtension* extension = nullptr);
    ~LinkThread() override;

    // Asks the loop to end and waits for it.
    void Stop();

  protected:
    void run() override;

  private:
    LinkInbox& inbox_;
    CaptureHandOver& capture_;
    LinkEvents& events_;
    SequencerExtension* extension_;
    SteadyClock clock_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
};

// Everything a program needs to talk to the instrument: the inbox it writes
// to, the capture hand-over it reads, and the thread between them.
class Link {
  public:
    explicit Link(LinkEvents& events, SequencerExtension* extension = nullptr)
        : thread_(inbox_, capture_, events, extension) {}
    void Start() { thread_.start(); }
    void Stop() { thread_.Stop(); }
    LinkInbox& Inbox() { return inbox_; }
    CaptureHandOver& Capture() { return capture_; }

  private:
    LinkInbox inbox_;
    CaptureHandOver capture_;
    LinkThread thread_;
};

}  // namespace vantrel
