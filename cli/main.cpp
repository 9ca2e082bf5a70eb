// vantrel-cli: the headless client of the instrument, for scripts and
// production lines.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

#include "commands.h"
#include "settings/core_translation.h"

namespace {

// The command line's own texts are English but for the two it shares with
// the window; those and the core's (the upgrade's steps, the link's log
// lines) follow the locale, English unless it is Chinese. Installed beside
// the program, or in the build folder when run from there.
void ChooseLanguage() {
    using namespace vantrel::settings;
    if (IsChineseLocaleName(MessagesLocaleName(QProcessEnvironment::systemEnvironment()))) {
        return;
    }
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QStringList folders = {
        QDir::cleanPath(exeDir + QStringLiteral("/../" VANTREL_INSTALLED_TRANSLATIONS)),
        QStringLiteral(VANTREL_BUILD_TRANSLATIONS)};
    InstallTranslation(QStringLiteral("vantrel_core_en"), folders);
    InstallTranslation(QStringLiteral("vantrel_cli_en"), folders);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Line by line also into a pipe or a file: a production line's log
    // shows a long upgrade as it goes, and keeps what came before a signal.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    QCoreApplication app(argc, argv);
    ChooseLanguage();
    return vantrel::cli::Main(QCoreApplication::arguments().mid(1));
}
