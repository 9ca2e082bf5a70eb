/*
 * Fixes a label's size and enlarges it only when new text needs more.
 */
#include "steady_label.h"

#include <QLabel>

void HoldLabelSize(QLabel& label) {
    label.setFixedSize(label.sizeHint());
}

void SetHeldText(QLabel& label, const QString& text) {
    label.setText(text);
    const QSize need = label.sizeHint();
    if (need.width() > label.minimumWidth() || need.height() > label.minimumHeight()) {
        // expandedTo keeps the larger width and height.
        label.setFixedSize(need.expandedTo(label.minimumSize()));
    }
}
