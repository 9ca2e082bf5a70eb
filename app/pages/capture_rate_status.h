// The status bar's figure of captures shown per second, "刷新：%1 帧/秒",
// while automatic refresh runs; hidden, and nothing running, while it is
// off.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include "scope/capture_rate.h"

class QLabel;

class CaptureRateStatus final {
  public:
    explicit CaptureRateStatus(QLabel& label);

    // "自动刷新波形" was ticked or cleared.
    void Refreshing(bool on);
    // A capture reached the chart.
    void Shown();

    // How often the figure is written: often enough to follow a change of
    // pace, seldom enough that the status bar costs nothing to speak of.
    static constexpr int kShowMs = 500;

  private:
    void Show();

    QLabel& label_;
    QElapsedTimer clock_;
    vantrel::scope::CaptureRate rate_;
    QTimer tick_;
};
