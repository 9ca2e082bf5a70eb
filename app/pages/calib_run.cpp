/*
 * Carries out what a calibration button worked out. RunCalibAction takes a ready action and
 * RunCalibCommand looks a button up in a table, and both end in Send, which picks one of four
 * inbox calls from the write's function code and send mode. When Send returns false, the user gets
 * the queue-full message naming the register.
 */
#include "pages/calib_run.h"

#include <QLocale>

#include "calib/calib_table.h"
#include "link_shared.h"
#include "log_box.h"
#include "pages/message_box.h"

namespace calib = vantrel::calib;

namespace {

void ShowError(QWidget& window, const QString& text) {
    OpenMessageBox(window, QMessageBox::Warning, QStringLiteral("CalibErrorBox"), text);
}

// False when the link refused the write (its queue full, or too long).
bool Send(const calib::RegisterWrite& w, LinkShared& link) {
    // A single write takes its value from words.front(), so words must hold at least one entry for
    // that function code.
    const bool single = w.function == vantrel::reg::kFnWriteSingle;
    if (w.mode == calib::SendMode::AtOnce) {
        return single ? link.inbox.SendWriteRegister(w.reg, w.words.front())
                      : link.inbox.SendWriteRegisters(w.reg, w.words);
    }
    return single ? link.inbox.QueueWriteRegister(w.reg, w.words.front())
                  : link.inbox.QueueWriteRegisters(w.reg, w.words);
}

}  // namespace

QChar SystemDecimalPoint() {
    const QString point = QLocale::system().decimalPoint();
    // A separator that is empty or longer than one character does not fit a QChar, and '.' stands
    // in for it.
    return point.size() == 1 ? point.front() : QChar(u'.');
}

void RunCalibAction(const calib::CalibAction& action, LogBox& log, LinkShared& link,
                    QWidget& window) {
    // An error excludes the rest: neither the log lines nor the write of such an action are used.
    if (!action.error.isEmpty()) {
        ShowError(window, action.error);
        return;
    }
    for (const QString& line : action.log) {
        log.Add(line);
    }
    if (action.write && !Send(*action.write, link)) {
        ShowError(window, QueueFullMessage(action.write->reg));
    }
}

void RunCalibCommand(QStringView button, LinkShared& link, QWidget& window) {
    for (const calib::CommandButton& b : calib::kCommandButtons) {
        if (button == QLatin1String(b.button)) {
            const calib::RegisterWrite w = calib::CommandWrite(b);
            if (!Send(w, link)) {
                ShowError(window, QueueFullMessage(w.reg));
            }
        }
    }
}
