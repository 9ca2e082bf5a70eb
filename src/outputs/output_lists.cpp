/*
 * Builds the texts of the output controls, most of them from evenly stepped number series joined
 * together. Lists with a start item pair the texts with a position, not a value, so adding or
 * removing an item before that position changes what is shown at start. The button captions carry
 * no start item and are returned as plain lists.
 */
#include "outputs/output_lists.h"

#include <QCoreApplication>

namespace vantrel::outputs {
namespace {

// Both ends are included when step divides the distance; step must be above 0 or the loop does not
// end.
QStringList Range(int from, int to, int step) {
    QStringList items;
    for (int v = from; v <= to; v += step) {
        items << QString::number(v);
    }
    return items;
}

// 0 to 100000: steps of 100 below 1000, of 1000 below 10000, then of 10000.
QStringList FrequencySeries() {
    QStringList items;
    int v = 0;
    while (v <= 100000) {
        items << QString::number(v);
        // Gives 0 to 900, 1000 to 9000, then 10000 to 100000: 10 + 9 + 10 = 29 items.
        v += v < 1000 ? 100 : v < 10000 ? 1000 : 10000;
    }
    return items;
}

}  // namespace

WaveLists WaveListsAtStart() {
    WaveLists l;
    l.amplitudeLabel = QCoreApplication::translate("Outputs", "幅度Vpp(mV)：");
    l.offsetLabel = QCoreApplication::translate("Outputs", "直流偏移(mV)：");
    // The wave type sent is the position in this list, so the order must match the numbers in the
    // texts.
    l.waveType = {{QCoreApplication::translate("Outputs", "0-无波形"),
                   QCoreApplication::translate("Outputs", "1-正弦波"),
                   QCoreApplication::translate("Outputs", "2-方波"),
                   QCoreApplication::translate("Outputs", "3-三角波")},
                  1};
    // Item 100 is 100 * 100 = 10000.
    l.amplitude = {Range(0, 20000, 100), 100};
    // Item 100 is -10000 + 100 * 100 = 0.
    l.offset = {Range(-10000, 10000, 100), 100};
    // Items 0 to 9 are 0 to 900, so item 10 is 1000.
    l.frequency = {FrequencySeries(), 10};
    l.duty = {Range(0, 100, 1), 50};
    l.count = CountList();
    return l;
}

ChoiceList CountList() {
    return {QStringList{QCoreApplication::translate("Outputs", "无限（循环输出）")} +
                Range(1, 10, 1) + Range(20, 90, 10),
            0};
}

QStringList DcVoltageButtons() {
    // 12 negative captions, 7 small ones and 12 positive ones make the 31 buttons.
    QStringList captions = Range(-12000, -1000, 1000);
    captions << QStringLiteral("-500") << QStringLiteral("-200") << QStringLiteral("-100")
             << QStringLiteral("0") << QStringLiteral("100") << QStringLiteral("200")
             << QStringLiteral("500");
    return captions + Range(1000, 12000, 1000);
}

QStringList DcCurrentButtons() {
    // 10 + 21 = 31 captions, as many as for the voltages.
    return Range(0, 900, 100) + Range(1000, 21000, 1000);
}

ChoiceList TvccList() {
    return {
        {QStringLiteral("0"), QStringLiteral("1.2"), QStringLiteral("1.5"), QStringLiteral("1.8"),
         QStringLiteral("2.5"), QStringLiteral("2.8"), QStringLiteral("3.0"), QStringLiteral("3.3"),
         QStringLiteral("3.6"), QStringLiteral("3.9"), QStringLiteral("4.2"), QStringLiteral("4.5"),
         QStringLiteral("4.8"), QStringLiteral("5.0")},
        7};
}

}  // namespace vantrel::outputs
