// Recording on the page "示波器": the button that starts a recording into a
// chosen folder and stops it, and the line in the status bar that says what
// is being recorded (files, size, time, free disk) or why it stopped. The recording
// itself (files, log, gaps, full disk) is the core's Recorder.
#pragma once

#include <memory>

#include <QCoreApplication>
#include <QTimer>

#include "pages/page.h"
#include "recording/recorder.h"

class QFileDialog;
class QLabel;
class QPushButton;
class ScopePage;
class LogBox;

namespace Ui {
class TForm1;
}

class RecordPanel final : public Page<Ui::TForm1> {
    Q_DECLARE_TR_FUNCTIONS(RecordPanel)

  public:
    // `scope` gives the capture settings written into each capture file.
    RecordPanel(const PageContext<Ui::TForm1>& context, const ScopePage& scope, LogBox& log);
    ~RecordPanel() override;

    // The button: asks for a folder and starts, or stops.
    void ButtonClicked();
    // Starts recording into `folder`; false when it cannot (said on the line).
    bool Start(const QString& folder);
    void Stop();
    bool Recording() const { return recorder_ && recorder_->Recording(); }

    // The display timer calls this before it hands the capture back.
    void CaptureWaiting();

    QPushButton* Button() const { return button_; }
    QLabel* StatusLine() const { return status_; }

    void Report(const vantrel::LinkReport& report) override;

  private:
    // The reports it shows.
    void GpioMeterBlock(const vantrel::readings::GpioMeterBlock& block);
    void SerialStateChanged(const vantrel::SerialStatus& status);
    void NotAnswering(int timeouts, std::int64_t sinceAnswerMs);

    vantrel::capture_file::CaptureHeader HeaderFromControls() const;
    void ShowStatus();

    const ScopePage& scope_;
    LogBox& log_;
    QPushButton* button_ = nullptr;
    QLabel* status_ = nullptr;
    QFileDialog* folderDialog_ = nullptr;
    QTimer tick_;  // the status line's seconds, and silences of the instrument
    vantrel::recording::SystemRecordClock clock_;
    std::unique_ptr<vantrel::recording::Recorder> recorder_;
    bool toldStop_ = false;
};
