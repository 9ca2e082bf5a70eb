// Hands every report of the communication thread over to the main thread
// and waits until it has been handled there, so the main thread may read
// what the report points to and touch its windows.
#pragma once

#include <atomic>

#include <QObject>

#include "reports/link_events.h"

namespace vantrel {

class MainThreadEvents final : public LinkEvents {
  public:
    // `target` is called on the thread of `context`.
    MainThreadEvents(QObject* context, LinkEvents& target) : context_(context), target_(target) {}

    // After Close() reports are dropped: the windows they would reach are going.
    void Close() { closed_.store(true, std::memory_order_release); }

    void Report(const LinkReport& report) override;

  private:
    template <typename F>
    void HandOver(F&& call);

    QObject* context_;
    LinkEvents& target_;
    std::atomic<bool> closed_{false};
};

}  // namespace vantrel
