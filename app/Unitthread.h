// The hidden thread window: owns the communication thread and hands its
// reports to the windows they belong to, on the main thread.
#pragma once

#include <QWidget>

#include "link/capture_hand_over.h"
#include "link/link_events.h"
#include "link/link_inbox.h"
#include "link/link_thread.h"
#include "link/main_thread_events.h"

class TForm1;
class TFormCalib;

// The link state the windows share with the communication thread. It exists
// before any window, as the main window's start-up already queues writes,
// and lives until the last one is gone.
struct TLinkShared {
    vantrel::LinkInbox inbox;
    vantrel::CaptureHandOver capture;
};

class TFormTcp : public QWidget, public vantrel::LinkEvents {
    Q_OBJECT

  public:
    // Starts the communication thread.
    TFormTcp(TLinkShared& link, TForm1& form1, TFormCalib& formCalib);
    // Stops it; reports still on their way are dropped.
    ~TFormTcp() override;

    // Reports of the communication thread, called on the main thread.
    void LogLine(vantrel::LogTarget target, const QString& text) override;
    void SerialLine(const QString& text) override;
    void GpioMeterBlock(const vantrel::readings::GpioMeterBlock& block) override;
    void AdcBlock(const vantrel::readings::AdcValues& values) override;
    void SerialStateChanged(const vantrel::SerialStatus& status) override;

  private:
    TForm1& form1_;
    TFormCalib& formCalib_;
    vantrel::MainThreadEvents events_;
    vantrel::LinkThread thread_;
};
