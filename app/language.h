// The language the windows speak. The texts in the code and the forms are
// Chinese; English comes from the translation files, which are installed
// beside the program (share/vantrel/translations) or found in the build
// folder when the program runs from there. Qt's own texts (the buttons of
// its dialogs) follow the same choice where Qt has a translation.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

enum class Language { kChinese, kEnglish };

// `setting` is Main/Language: "zh" or "en"; anything else (empty) follows
// `system`: a Chinese locale gives Chinese, every other English.
Language ChooseLanguage(const QString& setting, const QLocale& system);

// The locale the system names for messages and captions (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG), which may differ from the one for numbers.
QLocale SystemUiLocale();

// The folders the program's translation files are looked for in, the
// installed one first.
QStringList TranslationFolders();

// Installs the translators of `language` into the running application; call
// it before the first window is made, as a form translates its texts when it
// is built. False when English was asked for and no translation file of the
// program was found (the windows then show the Chinese texts).
bool InstallTranslations(Language language);
