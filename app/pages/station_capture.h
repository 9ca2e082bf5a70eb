// The captures the page "生产" measures for a plan's checks, taken through
// the window's own capture path: the sample depth and rate chosen in the
// scope page's lists and written to the instrument as their own change
// handlers write them, "自动刷新波形" switched on until the first capture made
// with them has come, which the scope page shows as any other, and that
// capture measured as the command line measures its captures.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "pages/page.h"
#include "station/capture_taker.h"

class QObject;
class ScopePage;

namespace Ui {
class TForm1;
}

class StationCapture final : public Page<Ui::TForm1>, public vantrel::station::CaptureTaker {
  public:
    StationCapture(const PageContext<Ui::TForm1>& context, ScopePage& scope);
    ~StationCapture() override;

    void Take(int depthIndex, int rateIndex, Taken taken) override;
    void Cancel() override;

    // Must come before the scope page's in the fan-out: the capture is
    // measured while it still waits in the hand-over.
    void Report(const vantrel::LinkReport& report) override;

  private:
    struct Asked {
        int depthIndex = 0;
        int rateIndex = 0;
        Taken taken;
    };
    enum class Phase { Idle, SettingUp, Capturing };

    // Main thread: takes up what Take and Cancel handed over.
    void TakeHandedOver();
    void Begin(Asked asked);
    void SetUpWritten(std::uint16_t reg);
    void Measure();
    // Ends the capture under way: the captures as they were before it, and
    // `why` (or the measurements) to its `taken`, unless it was given up.
    void Finish(const vantrel::station::TakenCapture* result);
    void Fail(const std::string& why);

    ScopePage& scope_;
    std::unique_ptr<QObject> mainThread_;  // the context of the queued calls

    // Handed over by other threads.
    std::mutex mutex_;
    std::optional<Asked> handed_;
    std::uint64_t handedCount_ = 0;  // grows with every Take and Cancel

    // Main thread only.
    std::uint64_t takenCount_ = 0;
    Phase phase_ = Phase::Idle;
    Asked current_;
    bool autoRefreshBefore_ = false;
    bool depthWritten_ = false;
    bool rateWritten_ = false;
};
