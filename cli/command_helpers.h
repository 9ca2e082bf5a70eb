// Small pieces the output and calibration commands share.
#pragma once

#include <QString>

#include "arguments.h"
#include "output.h"

namespace vantrel::cli {

inline QString Hex4(unsigned v) {
    return QString::asprintf("0x%04X", v);
}

// A request that is well-formed but not carried out: the reason on stderr.
inline int Refuse(const QString& why) {
    PrintError(why);
    return kExitFailed;
}

}  // namespace vantrel::cli
