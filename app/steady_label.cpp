#include "steady_label.h"

#include <QLabel>

void HoldLabelSize(QLabel& label, const QString& widest) {
    const QString text = label.text();
    label.setText(widest);
    const QSize widestSize = label.sizeHint();
    label.setText(text);
    label.setFixedSize(widestSize.expandedTo(label.sizeHint()));
}
