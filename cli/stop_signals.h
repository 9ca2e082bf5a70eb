// SIGINT and SIGTERM as a request to end a long run (a capture with
// --count 0, a batch upgrade) with its summary, instead of ending the
// process with nothing said.
#pragma once

#include <signal.h>

#include <optional>

#include <QSocketNotifier>
#include <QString>

namespace vantrel::cli {

class StopSignals {
  public:
    // Make it before the link starts, so that its thread inherits the
    // blocked signals and they come here, to the main thread's event loop.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool Ok() const { return fd_ >= 0; }
    bool Raised() const { return signal_ != 0; }
    // "SIGINT" or "SIGTERM", the first one that came.
    QString Name() const;

  private:
    sigset_t set_{};
    sigset_t previous_{};
    int fd_ = -1;
    std::optional<QSocketNotifier> notifier_;
    int signal_ = 0;
};

}  // namespace vantrel::cli
