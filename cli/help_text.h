// The help texts: the general usage and one text per command.
#pragma once

#include <optional>

#include <QString>

namespace vantrel::cli {

QString GeneralUsage();
// The help of a command ("read", "lua run") or of a group ("lua"); nothing
// for an unknown name.
std::optional<QString> CommandHelp(const QString& command);
// The usage lines for a usage error: the command's help, or the general usage.
QString UsageFor(const QString& command);

}  // namespace vantrel::cli
