// One run of the command line against the instrument: the real link (the
// communication thread, reply handler and sequencer the desktop program
// uses), what it has reported, and waiting for it on the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QStringList>

#include "arguments.h"
#include "calib/calib_block.h"
#include "discovery/device_record.h"
#include "link/link_thread.h"
#include "output.h"
#include "readings/live_readings.h"
#include "reports/fan_out_events.h"
#include "reports/link_events.h"
#include "scope/measurements.h"

class QAbstractEventDispatcher;

namespace vantrel::cli {

class Session;

// Whoever keeps what a run brings (a recording). Called on the main thread
// as the reports arrive.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // A capture is in the hand-over; it is handed back once this returns.
    virtual void Captured(const CaptureHandOver& capture) = 0;
    virtual void Meters(const readings::GpioMeterBlock& block) = 0;
    // The port went away, or the instrument stopped answering.
    virtual void LinkLost(const QString& why) = 0;
};

// What the link has reported, as seen on the main thread.
struct Reports {
    struct Exception {
        std::uint8_t function = 0;
        std::uint8_t code = 0;
    };
    std::optional<Exception> exception;
    // A write acknowledgement (06H, 10H, 0FH): register and value, or
    // register and count.
    struct Ack {
        std::uint8_t function = 0;
        std::uint16_t reg = 0;
        std::uint16_t value = 0;
        bool operator==(const Ack&) const = default;
    };
    // The acknowledgements that came while the task waited, the matching
    // one included; a few at most.
    std::vector<Ack> acks;
    bool taskFinished = false;
    bool answered = false;
    std::optional<std::uint16_t> readRegister;
    QByteArray readData;
    std::optional<readings::GpioMeterBlock> gpioMeter;
    std::optional<readings::AdcValues> adc;
    std::optional<calib::CalibBlock> calib;
    QList<discovery::DeviceRecord> devices;
    QStringList luaOut;  // lines for the Lua output box, in order
    std::optional<SerialStatus> serial;
    int serialChanges = 0;         // serial reports so far
    bool luaAcknowledged = false;  // the instrument acknowledged a Lua command (65H)
    int captures = 0;
    bool capturesDone = false;
    // The captures the link gave up since it last handed one on, oldest
    // first: for each, the register whose request went unanswered in time
    // or was answered out of turn. They all belong to capture
    // `abandonedCapture`; `discarded` counts every one given up.
    std::vector<std::uint16_t> abandoned;
    int abandonedCapture = 0;
    int discarded = 0;
    // The longest such run so far that a handed-on capture ended, and its
    // capture: the reports come in order, but a command that looks only
    // now and then may look after the capture that ended a long run.
    std::vector<std::uint16_t> longestAbandoned;
    int longestAbandonedCapture = 0;
    std::chrono::steady_clock::time_point lastCapture;
    // With measuring on: each capture's measurements and its number, in
    // order, until the command takes them.
    struct Measured {
        int capture = 0;
        scope::CaptureMeasurements values;
    };
    std::vector<Measured> measured;
    // The firmware upgrade's reports, in the order they came.
    struct Upgrade {
        enum class Kind { Message, Progress, UnitDone };
        Kind kind = Kind::Message;
        UpgradeShow how = UpgradeShow::LabelAndLog;
        QString text;  // a message; the CPU id of a unit done
        int percent = 0;
        int seconds = 0;
        std::uint32_t bytes = 0;
        double unitSeconds = 0.0;
        bool ok = false;
    };
    std::vector<Upgrade> upgrade;
};

// Receives the link's reports on the communication thread and passes them
// to the main thread without waiting there: a blocking hand-over for each
// report would hold the capture cycle to the main thread's pace. Reports
// queue here under a mutex; the main thread is woken and runs them.
class CliEvents final : public LinkEvents {
  public:
    // Made on the main thread, whose event loop it wakes.
    explicit CliEvents(Session& session);
    // Main thread: runs the reports that arrived since the last call, in order.
    void Deliver();

    // Communication thread reads it; set before the link starts.
    void SetCapture(CaptureHandOver& capture) { capture_ = &capture; }
    // From now on count captures and hand each on at once, up to `count`:
    // the last one stays in the hand-over for the main thread to read.
    void CountCaptures(int count);
    // Set before the link starts: every capture waits in the hand-over until
    // the main thread has shown it to the observer, and the meter readings
    // and link reports go there too.
    void Observe() { observed_ = true; }
    // Measures every counted capture, taken at `rateHz`, before it is handed
    // back (Reports::measured). Set before CountCaptures.
    void MeasureCaptures(double rateHz) { measureRateHz_ = rateHz; }

    void Report(const LinkReport& report) override;

  private:
    void LogLine(LogTarget target, const QString& text);
    void GpioMeterBlock(const readings::GpioMeterBlock& block);
    void AdcBlock(const readings::AdcValues& values);
    void CalibBlock(const calib::CalibBlock& block);
    void DeviceFound(const discovery::DeviceRecord& record, int index);
    void RegistersRead(std::uint16_t reg, std::span<const std::uint8_t> data);
    void WriteAcknowledged(std::uint8_t function, std::uint16_t reg, std::uint16_t value);
    void ExceptionReply(std::uint8_t function, std::uint8_t code);
    void CaptureReady();
    void CaptureAbandoned(std::uint16_t reg);
    void TaskFinished(std::int32_t taskCode, bool answered);
    void SerialStateChanged(const SerialStatus& status);
    void NotAnswering(int timeouts, std::int64_t sinceAnswerMs);
    void UpgradeMessage(UpgradeShow how, const QString& text);
    void UpgradeProgress(int percent, int seconds);
    void UpgradeUnitDone(const QString& cpuId, std::uint32_t bytes, double seconds, bool ok);
    void Post(std::function<void()> call);

    Session& session_;
    QAbstractEventDispatcher* mainDispatcher_;
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> delivering_;  // main thread only
    CaptureHandOver* capture_ = nullptr;
    std::atomic<int> captureGoal_{0};  // 0: not capturing
    std::atomic<int> captured_{0};
    bool observed_ = false;  // written before the link starts
    // Written before captureGoal_ is released, read after it is acquired.
    double measureRateHz_ = 0;
};

class Session {
  public:
    enum class End { Answered, NoAnswer, Exception, Deadline };

    // `extension` (not owned) runs the sequencer steps the link does not
    // know itself, such as the firmware upgrade's.
    Session(const Target& target, int timeoutMs, SequencerExtension* extension = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Target& GetTarget() const { return target_; }
    int TimeoutMs() const { return timeoutMs_; }

    // The settings for this target: interface, address, port, nothing running.
    LinkSettings BaseSettings() const;
    // Starts the link with `settings` and, for a serial target, opens the
    // port. Prints the reason and returns false when the port cannot be opened.
    bool Start(const LinkSettings& settings);
    void Publish(const LinkSettings& settings) { link_.Inbox().Publish(settings); }
    LinkInbox& Inbox() { return link_.Inbox(); }
    CaptureHandOver& Capture() { return link_.Capture(); }
    CliEvents& Events() { return events_; }
    // Before Start: `observer` (not owned) sees the run's captures, readings
    // and link losses from then on.
    void SetObserver(RunObserver& observer);
    Reports& Got() { return reports_; }

    // The command's deadline: --timeout from now.
    void RestartDeadline() { deadline_ = QDeadlineTimer(timeoutMs_, Qt::PreciseTimer); }
    // Serves the link's reports until `done` holds or the deadline passes.
    bool WaitUntil(const std::function<bool()>& done);
    // Serves reports for `ms`.
    void WaitFor(int ms);
    // Serves reports until `done` holds or `deadline` passes.
    bool WaitUntilDeadline(const std::function<bool()>& done, QDeadlineTimer deadline);

    // Queues a task with `queue` and waits for its end: answered, given up
    // after its step time-out, refused with an exception reply, or still
    // running at the deadline. A write names the acknowledgement it
    // expects, so that one that comes back otherwise can be told.
    End RunTask(std::int32_t taskCode, const std::function<void()>& queue,
                std::optional<Reports::Ack> expected = std::nullopt);
    // The write tasks as RunTask runs them.
    End WriteRegister(std::uint16_t reg, std::uint16_t value);
    End WriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words);
    End WriteCoils(std::uint16_t first, std::uint16_t count, std::span<const std::uint8_t> bytes);
    // The two halves of RunTask, for a queue operation that may refuse.
    void BeginTask(std::int32_t taskCode, std::optional<Reports::Ack> expected = std::nullopt);
    End WaitTask();
    // The one-line reason for a task that did not end with an answer;
    // returns the exit status. `doing` completes "exception 0x86 code 2 ...",
    // `stepMs` is the link's time-out for the step that went unanswered.
    int Fail(End end, const QString& doing, int stepMs);

    // Report handlers, on the main thread.
    void OnLogLine(LogTarget target, const QString& text);
    void OnTaskFinished(std::int32_t taskCode, bool answered);
    void OnException(std::uint8_t function, std::uint8_t code);
    void OnCaptured(int count, bool done, std::chrono::steady_clock::time_point at);
    void OnMeters(const readings::GpioMeterBlock& block);
    void OnSerialState(const SerialStatus& status);
    void OnNotAnswering(int timeouts);

  private:
    Target target_;
    int timeoutMs_;
    QDeadlineTimer deadline_;
    Reports reports_;
    std::int32_t awaitedTask_ = 0;
    std::optional<Reports::Ack> expectedAck_;
    QStringList mainLog_;  // link errors already shown
    // Declared in this order so that the link, stopped first, never reports
    // to events that are gone.
    CliEvents events_;
    FanOutEvents fanOut_;  // what the link reports to; passes it on to events_
    Link link_;
    bool started_ = false;
    RunObserver* observer_ = nullptr;
};

}  // namespace vantrel::cli
