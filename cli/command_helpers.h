// Small pieces the commands share.
#pragma once

#include <QString>

#include "arguments.h"
#include "commands.h"
#include "output.h"
#include "session.h"

namespace vantrel::cli {

inline QString Hex4(unsigned v) {
    return QString::asprintf("0x%04X", v);
}

// A request that is well-formed but not carried out: the reason on stderr.
inline int Refuse(const QString& why) {
    PrintError(why);
    return kExitFailed;
}

// Reads `count` registers at `reg` into `data`; the exit status.
inline int ReadBlock(Session& session, std::uint16_t reg, std::uint16_t count, QByteArray& data) {
    const auto end =
        session.RunTask(kTaskRead, [&] { session.Inbox().QueueReadRegisters(reg, count); });
    if (end != Session::End::Answered) {
        return session.Fail(end, QStringLiteral("reading ") + Hex4(reg), kTaskStepMs);
    }
    const Reports& got = session.Got();
    if (got.readRegister != reg || got.readData.size() != 2 * qsizetype{count}) {
        return Refuse(QStringLiteral("the reply to the read of %1 registers at %2 was not accepted")
                          .arg(count)
                          .arg(Hex4(reg)));
    }
    data = got.readData;
    return kExitOk;
}

}  // namespace vantrel::cli
