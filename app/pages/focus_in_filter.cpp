#include "pages/focus_in_filter.h"

#include <QEvent>
#include <QWidget>

void TFocusInFilter::Watch(QWidget& widget) {
    widget.installEventFilter(this);
}

bool TFocusInFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        emit Entered();
    }
    return QObject::eventFilter(watched, event);
}
