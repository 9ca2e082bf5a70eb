/*
 * Lays the decoded table out as text lines in a fixed order. Points and DacLine format one row
 * each behind a head, and CalibReadout strings the rows together with blank lines between
 * sections. The calibration file appends the same lines as comments, so a change here alters saved
 * files too.
 */
#include "calib/calib_readout.h"

#include <QCoreApplication>

namespace vantrel::calib {
namespace {

QString Points(const QString& head, const CalibGroup& g) {
    // Twelve columns and three decimals keep the numbers aligned; a wider value is not cut but
    // pushes the rest to the right.
    return head + QString::asprintf("%12.3f,%12.3f,%12.3f,%12.3f", static_cast<double>(g.x1),
                                    static_cast<double>(g.y1), static_cast<double>(g.x2),
                                    static_cast<double>(g.y2));
}

// The eight DAC words of one output on one line, printed signed.
QString DacLine(const QString& head, const std::array<std::int16_t, 8>& w) {
    // The comma ending the first half joins it to the second. Six columns hold every 16-bit value,
    // down to -32768.
    return head +
           QString::asprintf("%6d,%6d,%6d,%6d,", int{w[0]}, int{w[1]}, int{w[2]}, int{w[3]}) +
           QString::asprintf("%6d,%6d,%6d,%6d", int{w[4]}, int{w[5]}, int{w[6]}, int{w[7]});
}

// The continuation line of a four-point input, under the first numbers.
QString More() {
    // Twelve blanks, the width of "LoadCurr1 = "; a head of another length needs this changed with
    // it.
    return QStringLiteral("            ");
}

}  // namespace

QStringList CalibReadout(const CalibBlock& b) {
    QStringList lines;
    lines << QStringLiteral("-----------------------------------")
          << QCoreApplication::translate("Calib", "读校准参数成功")
          << QCoreApplication::translate(
                 "Calib", "                x1(adc)      y1(模拟量)   x2(adc)      y2(模拟量)");
    for (int r = 0; r < 8; ++r) {
        lines << Points(QString::asprintf("CH1_R%d    = ", r + 1), b.ch1[r]);
    }
    // An empty string is a blank line in the log and a bare "#" in the file.
    lines << QString();
    for (int r = 0; r < 8; ++r) {
        lines << Points(QString::asprintf("CH2_R%d    = ", r + 1), b.ch2[r]);
    }
    lines << QString();
    lines << Points(QStringLiteral("LoadVolt  = "), b.loadVolt);
    lines << Points(QStringLiteral("LoadCurr1 = "), b.loadCurr1[0])
          << Points(More(), b.loadCurr1[1]);
    lines << Points(QStringLiteral("LoadCurr2 = "), b.loadCurr2[0])
          << Points(More(), b.loadCurr2[1]);
    lines << Points(QStringLiteral("TVCCVolt  = "), b.tvccVolt);
    // The TVCC current's second line keeps an "=" of its own, as the
    // calibration window has always printed it.
    lines << Points(QStringLiteral("TVCCCurr  = "), b.tvccCurr[0])
          << Points(QStringLiteral("          = "), b.tvccCurr[1]);
    lines << QString();
    lines << Points(QStringLiteral("TVCCSet   = "), b.tvccSet);
    lines << QString();
    lines << DacLine(QStringLiteral("Dac10V  = "), b.dac10V);
    lines << DacLine(QStringLiteral("Dac20mA = "), b.dac20mA);
    lines << QString();
    lines << Points(QStringLiteral("NtcRes    = "), b.ntcRes[0]) << Points(More(), b.ntcRes[1]);
    lines << QString();
    return lines;
}

}  // namespace vantrel::calib
