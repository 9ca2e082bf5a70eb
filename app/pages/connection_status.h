// The connection line of the main window's status bar: "串口已断开" while the
// link re-opens a serial port that went away, and, over the network, that
// the instrument is not answering, with the time since its last answer.
// Empty after "联机状态：" while all is well.
#pragma once

#include <cstdint>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "reports/link_events.h"

class QLabel;

class ConnectionStatus final : public vantrel::LinkEvents {
    Q_DECLARE_TR_FUNCTIONS(ConnectionStatus)

  public:
    explicit ConnectionStatus(QLabel& label);

    void Report(const vantrel::LinkReport& report) override;

  private:
    // The reports it shows.
    void SerialStateChanged(const vantrel::SerialStatus& status);
    void NotAnswering(int timeouts, std::int64_t sinceAnswerMs);
    void AnsweringAgain();

    void Show();

    QLabel& label_;
    bool portLost_ = false;
    int timeouts_ = 0;  // 0: the instrument answers
    // The time since the last answer as reported, and since that report.
    std::int64_t sinceAnswerMs_ = -1;
    QElapsedTimer sinceReport_;
    QTimer tick_;  // moves the seconds on between reports
};
