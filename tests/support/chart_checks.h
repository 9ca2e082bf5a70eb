// Checks of the main window's charts, apart from the program fixture: the
// chart library's header is the slowest one to read, and most window tests
// never look at a chart.
#pragma once

#include <cmath>

#include <QtTest>

#include <qcustomplot.h>

template <typename Fixture>
QCustomPlot* Chart1(const Fixture& p) {
    return p.template Get<QCustomPlot>("Chart1");
}

inline void ExpectRange(const QCPRange& r, double lower, double upper) {
    QVERIFY2(std::abs(r.lower - lower) < 1e-6 && std::abs(r.upper - upper) < 1e-6,
             qPrintable(QStringLiteral("%1..%2, expected %3..%4")
                            .arg(r.lower)
                            .arg(r.upper)
                            .arg(lower)
                            .arg(upper)));
}
