/*
 * Gives an axis one colour for lines and labels; the grid pen's width 0 makes Qt draw it one pixel
 * wide at any scale.
 */
#include "pages/chart_style.h"

#include <qcustomplot.h>

namespace chart_style {

void StyleAxis(QCPAxis* axis, const QColor& colour) {
    axis->setBasePen(QPen(colour));
    axis->setTickPen(QPen(colour));
    axis->setSubTickPen(QPen(colour));
    axis->setTickLabelColor(colour);
    axis->setLabelColor(colour);
    const QPen grid(kGridColour, 0, Qt::DotLine);
    axis->grid()->setPen(grid);
    axis->grid()->setZeroLinePen(grid);
}

}  // namespace chart_style
