/*
 * Builds log lines from a reply's function code and, for writes, its register, and returns nullopt
 * for replies that have no line here, so that the caller can tell "nothing to log" from text.
 */
#include "calib/calib_log.h"

#include <QCoreApplication>

#include "registers/register_map.h"

namespace vantrel::calib {

std::optional<QString> WriteAckLine(std::uint8_t function, std::uint16_t reg, std::uint16_t value) {
    if (reg < reg::kCalibAckFirst || reg > reg::kCalibAckLast) {
        return std::nullopt;
    }
    if (function == reg::kFnWriteSingle) {
        return QCoreApplication::translate("Calib", "写入成功. 06H指令, 寄存器0x%1 = 0x%2")
            .arg(QString::asprintf("%04X", unsigned{reg}),
                 QString::asprintf("%04X", unsigned{value}));
    }
    // A 10H acknowledgement carries no register value, so `value` goes unused on this path.
    if (function == reg::kFnWriteMultiple) {
        return QCoreApplication::translate("Calib", "写入成功. 10H指令, 寄存器0x%1")
            .arg(QString::asprintf("%04X", unsigned{reg}));
    }
    return std::nullopt;
}

std::optional<QString> ExceptionLine(std::uint8_t function) {
    if (function == reg::kFnReadHoldingError || function == reg::kFnWriteSingleError ||
        function == reg::kFnWriteMultipleError) {
        // Prints the function byte as received, such as 0x83 for a refused read, not the exception
        // code.
        return QCoreApplication::translate("Calib", "执行异常 0x%1")
            .arg(QString::asprintf("%X", unsigned{function}));
    }
    return std::nullopt;
}

}  // namespace vantrel::calib
