// The calibration table as the calibration window prints it after a
// readout: 38 log lines, head, the CH1 and CH2 ranges, the other inputs,
// the outputs and the NTC points.
#pragma once

#include <QStringList>

#include "calib/calib_block.h"

namespace vantrel::calib {

QStringList CalibReadout(const CalibBlock& block);

}  // namespace vantrel::calib
