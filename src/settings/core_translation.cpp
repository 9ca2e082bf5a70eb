/*
 * Finds which language messages should be in from the process environment, and loads a Qt
 * translation file from a list of folders.
 */
#include "settings/core_translation.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTranslator>

namespace vantrel::settings {

QString MessagesLocaleName(const QProcessEnvironment& env) {
    // GNU's list of languages in order of preference, "en_GB:en".
    const QString preferred = env.value(QStringLiteral("LANGUAGE"))
                                  .section(QLatin1Char(':'), 0, 0, QString::SectionSkipEmpty);
    // Empty items were skipped above, so ":en" gives "en"; an unset list falls through to the
    // variables below.
    if (!preferred.isEmpty()) {
        return preferred;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = env.value(QString::fromLatin1(name));
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

bool IsChineseLocaleName(const QString& name) {
    // language[_territory][.codeset][@modifier]
    const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[_.@]")));
    // Without a separator the whole name is compared: "zh" matches, while "zho_CN" is cut to "zho"
    // and does not.
    return QStringView(name).left(end < 0 ? name.size() : end) == QLatin1String("zh");
}

bool InstallTranslation(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(name, folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        // The application is its parent, so a translator left here would stay until exit.
        delete translator;
    }
    return false;
}

}  // namespace vantrel::settings
