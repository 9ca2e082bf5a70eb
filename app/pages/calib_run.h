// What the calibration window's pages share: carrying out what a button
// worked out (lines into the window's log, the one write, or the message
// shown instead) and the system's decimal point for the boxes' numbers.
#pragma once

#include <QChar>
#include <QStringView>

#include "calib/calib_action.h"

class QWidget;
class LogBox;
struct LinkShared;

// The decimal separator of the system's number format: a box typed as the
// user writes numbers elsewhere on this machine reads as that number.
QChar SystemDecimalPoint();

// The log lines first, so that they are shown also when the write never
// reaches the instrument; an error goes to a message box over `window`.
void RunCalibAction(const vantrel::calib::CalibAction& action, LogBox& log, LinkShared& link,
                    QWidget& window);

// "打开校准", "关闭校准" and "初始化校准参数": the queued write of their
// value to 0xBFFF, by the button's objectName; a refused write is said over
// `window`.
void RunCalibCommand(QStringView button, LinkShared& link, QWidget& window);
