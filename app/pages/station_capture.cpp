/*
 * Carries out one requested capture at a time as a state machine on the main thread. Take and
 * Cancel leave their request under a mutex and queue TakeHandedOver, which gives up the capture
 * under way and begins the newest request. Begin sets depth and rate through the scope page, and
 * Report then moves the phases on: both register writes acknowledged, then a ready capture
 * measured. Finish restores the automatic refresh and hands the result to the request's callback.
 */
#include "pages/station_capture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QObject>
#include <algorithm>
#include <span>

#include "link_shared.h"
#include "pages/scope_page.h"
#include "registers/register_map.h"
#include "scope/capture_settings.h"
#include "sequencer/queued_task.h"
#include "station/unit_registers.h"
#include "ui_Unitmain.h"

using vantrel::station::TakenCapture;
namespace reg = vantrel::reg;

StationCapture::StationCapture(const PageContext<Ui::TForm1>& context, ScopePage& scope)
    : Page(context), scope_(scope), mainThread_(std::make_unique<QObject>()) {}

StationCapture::~StationCapture() = default;

void StationCapture::Take(int depthIndex, int rateIndex, Taken taken) {
    {
        const std::lock_guard lock(mutex_);
        // A request not yet taken up is replaced here, and its callback is dropped without being
        // called.
        handed_ = Asked{depthIndex, rateIndex, std::move(taken)};
        ++handedCount_;
    }
    QMetaObject::invokeMethod(
        mainThread_.get(), [this] { TakeHandedOver(); }, Qt::QueuedConnection);
}

void StationCapture::Cancel() {
    {
        const std::lock_guard lock(mutex_);
        handed_.reset();
        ++handedCount_;
    }
    QMetaObject::invokeMethod(
        mainThread_.get(), [this] { TakeHandedOver(); }, Qt::QueuedConnection);
}

void StationCapture::TakeHandedOver() {
    std::optional<Asked> asked;
    {
        const std::lock_guard lock(mutex_);
        // Two quick requests queue two calls. With 5 handed and 3 taken, the first call takes the
        // newest and sets 5; the second finds the counts equal and returns, so it does not end the
        // capture just begun.
        if (handedCount_ == takenCount_) {
            return;
        }
        takenCount_ = handedCount_;
        asked = std::move(handed_);
        handed_.reset();
    }
    // A newer request, or none, replaces the one under way.
    if (phase_ != Phase::Idle) {
        // The null result restores the refresh box without calling the old request's callback.
        Finish(nullptr);
    }
    if (asked) {
        Begin(std::move(*asked));
    }
}

void StationCapture::Begin(Asked asked) {
    current_ = std::move(asked);
    autoRefreshBefore_ = ui.CheckBoxAutoReadWave->isChecked();
    depthWritten_ = false;
    rateWritten_ = false;
    // Set before the writes below are started, because Report ignores everything while the phase
    // is Idle.
    phase_ = Phase::SettingUp;
    // As the lists' own handlers write them: choosing a depth writes it by
    // itself (and publishes it with the settings), a rate is written when
    // chosen by hand. Either written again when already chosen: the
    // instrument may have been set otherwise since.
    QComboBox* depth = ui.ComboBoxSampleSize;
    if (depth->currentIndex() != current_.depthIndex) {
        depth->setCurrentIndex(current_.depthIndex);
    } else {
        scope_.SampleDepthChanged();
    }
    ui.ComboBoxFreq->setCurrentIndex(current_.rateIndex);
    scope_.SampleRateChosen();
}

void StationCapture::SetUpWritten(std::uint16_t reg) {
    // The flags only go from false to true, so the two acknowledgements may come in either order,
    // and other registers change nothing.
    depthWritten_ = depthWritten_ || reg == reg::kSampleDepth;
    rateWritten_ = rateWritten_ || reg == reg::kSampleRate;
    if (!depthWritten_ || !rateWritten_) {
        return;
    }
    // Every capture reported before this was made with older settings:
    // the writes went out only once the link was between captures.
    phase_ = Phase::Capturing;
    ui.CheckBoxAutoReadWave->setChecked(true);
}

void StationCapture::Measure() {
    const vantrel::CaptureHandOver& capture = link_.capture;
    // With no wave ready the phase stays Capturing, and the next CaptureReady report tries again.
    if (!capture.WaveReady()) {
        return;
    }
    // Keeps the depth between 0 and the length of CH1's buffer; a negative value would turn into a
    // huge count when cast to size_t.
    const auto depth = static_cast<std::size_t>(
        std::clamp(capture.Depth(), 0, static_cast<int>(capture.Ch1().size())));
    TakenCapture result;
    result.values = vantrel::scope::MeasureCapture(std::span(capture.Ch1()).first(depth),
                                                   std::span(capture.Ch2()).first(depth),
                                                   vantrel::scope::SampleRate(current_.rateIndex));
    Finish(&result);
}

void StationCapture::Fail(const std::string& why) {
    TakenCapture result;
    result.why = why;
    Finish(&result);
}

void StationCapture::Finish(const TakenCapture* result) {
    phase_ = Phase::Idle;
    if (ui.CheckBoxAutoReadWave->isChecked() != autoRefreshBefore_) {
        ui.CheckBoxAutoReadWave->setChecked(autoRefreshBefore_);
    }
    // The callback is moved out and the request cleared before the call, so the callback finds
    // this object idle.
    const Taken taken = std::move(current_.taken);
    current_ = Asked{};
    if (taken && result != nullptr) {
        taken(*result);
    }
}

void StationCapture::Report(const vantrel::LinkReport& report) {
    if (phase_ == Phase::Idle) {
        return;
    }
    // Read before the handlers run, since SetUpWritten and Finish change phase_.
    const bool settingUp = phase_ == Phase::SettingUp;
    vantrel::TakeReport(
        report,
        [&](const vantrel::report::WriteAcknowledged& r) {
            if (settingUp && r.function == reg::kFnWriteSingle) {
                SetUpWritten(r.reg);
            }
        },
        [&](const vantrel::report::TaskFinished& r) {
            if (settingUp && r.taskCode == vantrel::kTaskWriteSingle && !r.answered) {
                Fail("setting the capture up: no answer");
            }
        },
        [&](const vantrel::report::ExceptionReply& r) {
            Fail((settingUp ? "setting the capture up" : "capturing") +
                 vantrel::station::ExceptionReplyText(r.function, r.code));
        },
        [&](const vantrel::report::CaptureReady&) {
            if (!settingUp) {
                Measure();
            }
        });
}
