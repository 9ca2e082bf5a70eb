// The choices the output controls offer: the generator's boxes as filled at
// start, the 31 value buttons of the DC pages and the TVCC list.
#pragma once

#include <QString>
#include <QStringList>

namespace vantrel::outputs {

struct ChoiceList {
    QStringList items;
    int selected = 0;  // the item shown at start
};

// The generator's boxes and their labels, in the state start-up leaves them.
struct WaveLists {
    QString amplitudeLabel;
    QString offsetLabel;
    ChoiceList waveType;
    ChoiceList amplitude;
    ChoiceList offset;
    ChoiceList frequency;
    ChoiceList duty;
    ChoiceList count;
};

WaveLists WaveListsAtStart();
// "无限（循环输出）" first, then the numbers of waves.
ChoiceList CountList();

// Captions of the value buttons, in millivolts and microamperes.
QStringList DcVoltageButtons();
QStringList DcCurrentButtons();
// The TVCC supply's volts; "3.3" is shown at start but not written.
ChoiceList TvccList();

}  // namespace vantrel::outputs
