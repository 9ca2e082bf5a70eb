// The hidden thread window: owns the communication thread and hands its
// reports over to the main thread, where every page of the windows that
// shows a report takes it.
#pragma once

#include <QWidget>

#include "link/link_thread.h"
#include "link_shared.h"
#include "reports/fan_out_events.h"
#include "reports/main_thread_events.h"

class TForm1;
class TFormCalib;

class TFormTcp : public QWidget {
    Q_OBJECT

  public:
    // Registers the windows' pages and starts the communication thread.
    TFormTcp(LinkShared& link, TForm1& form1, TFormCalib& formCalib);
    // Stops it; reports still on their way are dropped.
    ~TFormTcp() override;

  private:
    vantrel::FanOutEvents pages_;
    vantrel::MainThreadEvents events_;
    vantrel::LinkThread thread_;
};
