/*
 * Puts a record button and a status line into the window and feeds a Recorder with captures, meter
 * blocks and link losses while it runs. ButtonClicked opens the folder dialog, whose result calls
 * Start, which makes a new Recorder. CaptureWaiting and the report handlers then pass data on,
 * after checking Recording(). ShowStatus sets the button and the timer back once the Recorder no
 * longer runs, so a recording that ends by itself is handled like one the user stops.
 */
#include "pages/record_panel.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "link_shared.h"
#include "log_box.h"
#include "pages/scope_page.h"
#include "scope/capture_settings.h"
#include "ui_Unitmain.h"

namespace capture_file = vantrel::capture_file;
namespace recording = vantrel::recording;

namespace {

constexpr int kTickMs = 1000;

// Counts in units of 1024: 1572864 bytes give "1.5 MB", and from 1024 MB on the text changes to GB
// with two decimals, so 1536 MB read "1.50 GB".
QString Size(qint64 bytes) {
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    return mb < 1024.0 ? QStringLiteral("%1 MB").arg(mb, 0, 'f', 1)
                       : QStringLiteral("%1 GB").arg(mb / 1024.0, 0, 'f', 2);
}

// Whole seconds, rounded down: 3725900 ms are 3725 s and give "01:02:05". The hours are not
// wrapped at a day; 100 hours print three digits.
QString Duration(std::chrono::milliseconds ms) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(ms).count();
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                             static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
}

}  // namespace

RecordPanel::RecordPanel(const PageContext<Ui::TForm1>& context, const ScopePage& scope,
                         LogBox& log)
    : Page(context), scope_(scope), log_(log) {
    button_ = new QPushButton(tr("开始记录"), &window_);
    button_->setObjectName(QStringLiteral("ButtonRecord"));
    status_ = new QLabel(&window_);
    status_->setObjectName(QStringLiteral("LabelRecord"));
    // In the status bar, where it is seen from every page while the
    // recording goes on. It never widens the window: what does not fit is
    // cut, and the whole text, with the folder, is its tool tip.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui.layout3->addWidget(button_);
    ui.StatusBar1->addWidget(status_, 1);

    folderDialog_ = new QFileDialog(&window_, tr("选择记录文件夹"));
    folderDialog_->setObjectName(QStringLiteral("RecordFolderDialog"));
    folderDialog_->setFileMode(QFileDialog::Directory);
    folderDialog_->setOption(QFileDialog::ShowDirsOnly);
    // finished() also comes when the dialog is cancelled, so the result is checked before the
    // chosen folder is used.
    QObject::connect(folderDialog_, &QFileDialog::finished, &window_, [this](int result) {
        if (result == QDialog::Accepted && !folderDialog_->selectedFiles().isEmpty()) {
            Start(folderDialog_->selectedFiles().constFirst());
        }
    });

    tick_.setInterval(kTickMs);
    // Poll runs before ShowStatus, so an end that the Recorder finds in this tick is shown in the
    // same tick.
    QObject::connect(&tick_, &QTimer::timeout, [this] {
        if (recorder_) {
            recorder_->Poll();
        }
        ShowStatus();
    });
}

RecordPanel::~RecordPanel() = default;

void RecordPanel::ButtonClicked() {
    if (Recording()) {
        Stop();
        return;
    }
    // Not exec(): the link's reports keep coming while the user chooses.
    folderDialog_->open();
}

// Each start gets a fresh Recorder, so counts and the stop message begin anew, and toldStop_ is
// cleared to let this recording log its own reason. When the Recorder refuses to start, ShowStatus
// shows its message and the timer stays off.
bool RecordPanel::Start(const QString& folder) {
    recording::RecordOptions options;
    options.folder = folder;
    // clock_ is declared before recorder_ in the class, so it is destroyed after it.
    recorder_ = std::make_unique<recording::Recorder>(options, clock_);
    toldStop_ = false;
    if (!recorder_->Start()) {
        ShowStatus();
        return false;
    }
    button_->setText(tr("停止记录"));
    tick_.start();
    ShowStatus();
    return true;
}

void RecordPanel::Stop() {
    if (recorder_) {
        recorder_->Stop();
    }
    ShowStatus();
}

// Also runs after the end: recorder_ is kept until the next Start, so the final counts and the
// folder can still be shown. Before the first Start there is nothing to show and the line stays
// empty.
void RecordPanel::ShowStatus() {
    if (!recorder_) {
        return;
    }
    const recording::RecordStats s = recorder_->Stats();
    const QString files = tr("%1 个波形文件, %2 个表计日志, %3, %4")
                              .arg(s.captureFiles)
                              .arg(s.logFiles)
                              .arg(Size(s.bytes), Duration(s.elapsed));
    QString text;
    if (recorder_->Recording()) {
        // A negative freeBytes leaves the free space out of the line.
        text = s.freeBytes >= 0 ? tr("记录中: %1, 剩余 %2").arg(files, Size(s.freeBytes))
                                : tr("记录中: %1").arg(files);
    } else {
        tick_.stop();
        button_->setText(tr("开始记录"));
        const QString& why = recorder_->StopMessage();
        text = why.isEmpty() ? tr("记录已结束: %1").arg(files) : tr("记录已停止 — %1").arg(why);
        // The reason goes into the log once per recording, however often ShowStatus is called
        // after the end. A stop without a message is shown on the line but not logged.
        if (!why.isEmpty() && !toldStop_) {
            toldStop_ = true;
            log_.Add(why);
        }
    }
    status_->setText(text);
    status_->setToolTip(text + QStringLiteral("\n") + recorder_->Folder());
}

// Takes the settings from the controls as they stand when the capture is handed over; the capture
// itself is not asked for them.
capture_file::CaptureHeader RecordPanel::HeaderFromControls() const {
    capture_file::CaptureHeader h;
    h.sampleRateHz = vantrel::scope::SampleRate(ui.ComboBoxFreq->currentIndex());
    h.mode = capture_file::ModeText(ui.ComboBoxDSO_Mode->currentIndex());
    // checkedId() is -1 while no button of the group is checked; the range then keeps the header's
    // initial value.
    if (scope_.Ch1Gain()->checkedId() >= 0) {
        h.ch1Range = scope_.Ch1Gain()->checkedId();
    }
    if (scope_.Ch2Gain()->checkedId() >= 0) {
        h.ch2Range = scope_.Ch2Gain()->checkedId();
    }
    h.triggerMode = capture_file::TriggerModeText(ui.ComboBoxTrigMode->currentIndex());
    h.triggerChannel = capture_file::TriggerChannelText(ui.ComboBoxTrigChan->currentIndex());
    h.triggerEdge = capture_file::TriggerEdgeText(ui.ComboBoxTrigEdge->currentIndex());
    h.triggerLevel = ui.ScrollBarTrigLevel->value();
    h.triggerPosition = ui.ScrollBarTrigPos->value();
    return h;
}

void RecordPanel::CaptureWaiting() {
    const vantrel::CaptureHandOver& capture = link_.capture;
    if (!Recording() || !capture.WaveReady()) {
        return;
    }
    // The depth is limited to what Ch1 holds, as first() must not be asked for more: with 4096
    // samples held, a depth of 5000 becomes 4096 and a negative one becomes 0. The same depth cuts
    // both channels.
    const auto depth = static_cast<std::size_t>(
        std::clamp(capture.Depth(), 0, static_cast<int>(capture.Ch1().size())));
    recorder_->AddCapture(HeaderFromControls(), std::span(capture.Ch1()).first(depth),
                          std::span(capture.Ch2()).first(depth));
    // Adding a capture can end the recording; the reason is then shown now and not at the next
    // tick.
    if (!recorder_->Recording()) {
        ShowStatus();
    }
}

void RecordPanel::GpioMeterBlock(const vantrel::readings::GpioMeterBlock& block) {
    if (Recording()) {
        recorder_->AddMeters(block);
    }
}

// Other changes of the serial state do not reach the Recorder. The loss is reported to it, and
// whether the recording goes on is read back through Recording().
void RecordPanel::SerialStateChanged(const vantrel::SerialStatus& status) {
    if (Recording() && status.lost) {
        recorder_->LinkLost(QStringLiteral("the port was lost"));
    }
}

void RecordPanel::NotAnswering(int timeouts, std::int64_t) {
    if (Recording()) {
        recorder_->LinkLost(
            QStringLiteral("the instrument is not answering (%1 requests in a row)").arg(timeouts));
    }
}

void RecordPanel::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report, [this](const vantrel::report::GpioMeterBlock& r) { GpioMeterBlock(r.block); },
        [this](const vantrel::report::SerialStateChanged& r) { SerialStateChanged(r.status); },
        [this](const vantrel::report::NotAnswering& r) {
            NotAnswering(r.timeouts, r.sinceAnswerMs);
        });
}
