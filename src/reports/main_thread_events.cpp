#include "reports/main_thread_events.h"

#include <QMetaObject>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#define VANTREL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANTREL_TSAN 1
#endif
#endif
#ifdef VANTREL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace vantrel {
namespace {

// The blocking queued call orders the two threads with a semaphore inside Qt,
// which the thread sanitizer cannot see; these mark the same order for it.
void MarkRelease([[maybe_unused]] void* token) {
#ifdef VANTREL_TSAN
    __tsan_release(token);
#endif
}

void MarkAcquire([[maybe_unused]] void* token) {
#ifdef VANTREL_TSAN
    __tsan_acquire(token);
#endif
}

// The call object Qt allocates on the communication thread and runs on the
// main thread. The last step of its construction releases and the first step
// of the call acquires, so the object's own bytes are ordered for the
// sanitizer as well as what the call touches.
template <typename F>
class MarkedCall {
  public:
    explicit MarkedCall(F& call) : call_(&call) {}
    MarkedCall(const MarkedCall& other) : call_(other.call_) { MarkRelease(this); }
    MarkedCall& operator=(const MarkedCall&) = delete;
    ~MarkedCall() = default;

    void operator()() const {
        MarkAcquire(const_cast<MarkedCall*>(this));
        (*call_)();
    }

  private:
    F* call_;
};

}  // namespace

template <typename F>
void MainThreadEvents::HandOver(F&& call) {
    if (closed_.load(std::memory_order_acquire)) {
        return;
    }
    if (QThread::currentThread() == context_->thread()) {
        call();
        return;
    }
    auto marked = [this, &call] {
        MarkAcquire(this);
        call();
        MarkRelease(this);
    };
    MarkRelease(this);
    QMetaObject::invokeMethod(context_, MarkedCall<decltype(marked)>(marked),
                              Qt::BlockingQueuedConnection);
    MarkAcquire(this);
}

void MainThreadEvents::Report(const LinkReport& report) {
    HandOver([&] { target_.Report(report); });
}

}  // namespace vantrel
