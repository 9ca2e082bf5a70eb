/*
 * Turns link reports into one line of text and a tool tip. Report hands each kind to its handler,
 * which changes the stored state, and Show then builds the whole line anew from that state. While
 * the instrument is silent, a timer calls Show as well.
 */
#include "pages/connection_status.h"

#include <QLabel>

namespace {

constexpr int kTickMs = 1000;

}  // namespace

ConnectionStatus::ConnectionStatus(QLabel& label) : label_(label) {
    tick_.setInterval(kTickMs);
    QObject::connect(&tick_, &QTimer::timeout, &label_, [this] { Show(); });
    Show();
}

void ConnectionStatus::SerialStateChanged(const vantrel::SerialStatus& status) {
    portLost_ = status.lost;
    Show();
}

void ConnectionStatus::NotAnswering(int timeouts, std::int64_t sinceAnswerMs) {
    timeouts_ = timeouts;
    sinceAnswerMs_ = sinceAnswerMs;
    // The reported time ends at this report, so the clock restarts with each one and Show adds
    // only what has passed since.
    sinceReport_.start();
    tick_.start();
    Show();
}

void ConnectionStatus::AnsweringAgain() {
    timeouts_ = 0;
    tick_.stop();
    Show();
}

void ConnectionStatus::Show() {
    QString text = tr("联机状态：");
    // A lost port takes precedence over timeouts, and a negative sinceAnswerMs_ leads to the text
    // without a time.
    if (portLost_) {
        text = tr("联机状态：串口已断开");
    } else if (timeouts_ > 0 && sinceAnswerMs_ >= 0) {
        // With 4200 ms reported and 1900 ms since the report, this is 6100 ms, shown as 6 seconds.
        const std::int64_t ms = sinceAnswerMs_ + sinceReport_.elapsed();
        text = tr("联机状态：仪器无应答（连续%1次超时，距上次应答%2秒）")
                   .arg(timeouts_)
                   .arg(ms / 1000);
    } else if (timeouts_ > 0) {
        text = tr("联机状态：仪器无应答（连续%1次超时）").arg(timeouts_);
    }
    label_.setText(text);
}

void ConnectionStatus::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report,
        [this](const vantrel::report::SerialStateChanged& r) { SerialStateChanged(r.status); },
        [this](const vantrel::report::NotAnswering& r) {
            NotAnswering(r.timeouts, r.sinceAnswerMs);
        },
        [this](const vantrel::report::AnsweringAgain&) { AnsweringAgain(); },
        // On the tool tip: the line itself says only what is wrong.
        [this](const vantrel::report::CaptureRate& r) {
            label_.setToolTip(tr("采集速率：%1 帧/秒").arg(r.perSecond, 0, 'f', 1));
        });
}
