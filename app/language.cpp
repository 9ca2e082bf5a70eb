#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The program's files for one language: every target's texts have a file of
// their own, all named vantrel*_<language>.qm.
bool InstallProgramFiles(const QString& suffix) {
    for (const QString& folder : TranslationFolders()) {
        const QDir dir(folder);
        const QStringList files =
            dir.entryList({QStringLiteral("vantrel*_%1.qm").arg(suffix)}, QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            continue;
        }
        bool any = false;
        for (const QString& file : files) {
            auto* translator = new QTranslator(QCoreApplication::instance());
            if (translator->load(dir.filePath(file))) {
                QCoreApplication::installTranslator(translator);
                any = true;
            } else {
                delete translator;
            }
        }
        return any;
    }
    return false;
}

// Qt's own texts, where Qt ships a translation into `locale`.
void InstallQtFiles(const QLocale& locale) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace

Language ChooseLanguage(const QString& setting, const QLocale& system) {
    const QString s = setting.trimmed().toLower();
    if (s == QLatin1String("zh")) {
        return Language::kChinese;
    }
    if (s == QLatin1String("en")) {
        return Language::kEnglish;
    }
    return system.language() == QLocale::Chinese ? Language::kChinese : Language::kEnglish;
}

QLocale SystemUiLocale() {
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QLocale::system() : QLocale(languages.constFirst());
}

QStringList TranslationFolders() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(exeDir + QStringLiteral("/../" VANTREL_INSTALLED_TRANSLATIONS)),
            QStringLiteral(VANTREL_BUILD_TRANSLATIONS)};
}

bool InstallTranslations(Language language) {
    if (language == Language::kChinese) {
        // A Chinese system locale names its own variant (zh_TW); Chinese
        // chosen in the settings on another system takes the mainland one.
        const QLocale system = SystemUiLocale();
        InstallQtFiles(system.language() == QLocale::Chinese
                           ? system
                           : QLocale(QLocale::Chinese, QLocale::China));
        return true;
    }
    // Qt's texts are English already.
    return InstallProgramFiles(QStringLiteral("en"));
}
