/*
 * Paints the largest centred circle that fits the widget, repainting only when the colour changes.
 */
#include "shape.h"

#include <algorithm>

#include <QPainter>

TShape::TShape(QWidget* parent) : QWidget(parent) {}

void TShape::SetBrushColor(const QColor& colour) {
    if (colour != brush_) {
        brush_ = colour;
        update();
    }
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the outline: at 18 x 18, d is 16 and the offset 1.
    const int d = std::min(width(), height()) - 2;
    const QRect circle((width() - d) / 2, (height() - d) / 2, d, d);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(brush_);
    p.drawEllipse(circle);
}
