/*
 * Turns the captures counted while refresh runs into a figure on a label: Shown feeds the counter
 * and a timer rewrites the text from it, both reading the same elapsed clock.
 */
#include "pages/capture_rate_status.h"

#include <QCoreApplication>
#include <QLabel>

CaptureRateStatus::CaptureRateStatus(QLabel& label) : label_(label) {
    clock_.start();
    tick_.setInterval(kShowMs);
    QObject::connect(&tick_, &QTimer::timeout, &label_, [this] { Show(); });
    label_.hide();
}

void CaptureRateStatus::Refreshing(bool on) {
    // The running timer is itself the on/off state, so a repeated "on" does not restart the count.
    if (on == tick_.isActive()) {
        return;
    }
    if (!on) {
        tick_.stop();
        label_.hide();
        return;
    }
    rate_.Start(clock_.elapsed());
    tick_.start();
    Show();
    label_.show();
}

void CaptureRateStatus::Shown() {
    if (tick_.isActive()) {
        rate_.Shown(clock_.elapsed());
    }
}

void CaptureRateStatus::Show() {
    label_.setText(QCoreApplication::translate("CaptureRateStatus", "刷新：%1 帧/秒")
                       .arg(QString::number(rate_.PerSecond(clock_.elapsed()), 'f', 1)));
}
