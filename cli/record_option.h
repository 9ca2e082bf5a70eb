// capture --record DIR [--every N] [--max-mb M]: the run's captures and
// meter readings into a folder as it goes (see recording/recorder.h).
#pragma once

#include <optional>

#include <QTimer>

#include "arguments.h"
#include "recording/recorder.h"
#include "session.h"

namespace vantrel::cli {

struct RecordRequest {
    QString folder;
    int every = 1;
    qint64 maxBytes = 0;
};

// The options "record", "every" and "max-mb" of `a`; nullopt without
// --record. Throws UsageError for a bad value or --every/--max-mb alone.
std::optional<RecordRequest> ParseRecordOptions(const CommandArgs& a);

// Records what the session brings. A recording that stops by itself (full
// disk, size limit) says why on stderr once; the run goes on without it.
class CliRecorder final : public RunObserver {
  public:
    CliRecorder(const RecordRequest& request, int sampleRateHz);

    // Before the link starts. False, with the reason printed, when the
    // folder cannot be recorded into.
    bool Start(Session& session);
    // Ends the recording and prints its summary lines.
    void Finish();

    void Captured(const CaptureHandOver& capture) override;
    void Meters(const readings::GpioMeterBlock& block) override;
    void LinkLost(const QString& why) override;

  private:
    void TellIfStopped();

    recording::SystemRecordClock clock_;
    recording::Recorder recorder_;
    int sampleRateHz_;
    QTimer poll_;
    bool told_ = false;
};

}  // namespace vantrel::cli
