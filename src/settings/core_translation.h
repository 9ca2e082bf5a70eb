// The language of the core's texts (log lines, messages, the upgrade's
// steps). They are written in Chinese; English comes from the translation
// file vantrel_core_en.qm. The window chooses its language itself and loads
// this file with its own; the command line, which has no setting for it,
// follows the locale.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vantrel::settings {

// The locale that names the language of messages, as the window takes it:
// the first of the list in LANGUAGE, else the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty. Empty when none is.
QString MessagesLocaleName(const QProcessEnvironment& env);

// "zh_CN.UTF-8", "zh_TW", "zh": the language part of the name is zh. "C",
// "POSIX" and an empty name are not.
bool IsChineseLocaleName(const QString& name);

// Loads the translation file `name` (vantrel_core_en: its .qm) from the
// first of `folders` that has it and installs it into the running
// application, which then owns it. False when none of them has it (the texts
// stay Chinese).
bool InstallTranslation(const QString& name, const QStringList& folders);

}  // namespace vantrel::settings
