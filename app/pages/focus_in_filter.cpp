/*
 * Emits Entered at each FocusIn event of a watched widget and lets the event go on to it.
 */
#include "pages/focus_in_filter.h"

#include <QEvent>
#include <QWidget>

void FocusInFilter::Watch(QWidget& widget) {
    widget.installEventFilter(this);
}

bool FocusInFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        emit Entered();
    }
    return QObject::eventFilter(watched, event);
}
