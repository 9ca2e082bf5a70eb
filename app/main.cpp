// Starts the program: the main window, the calibration window and the
// hidden thread window, in this order, then the message loop.
#include <cstdio>
#include <exception>

#include <QApplication>
#include <QMessageBox>

#include "Unitcalib.h"
#include "Unitmain.h"
#include "Unitthread.h"
#include "language.h"
#include "settings/app_ini.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    // The calibration window may still be open: the program ends with the main window.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        const QString iniPath = vantrel::settings::DefaultSettingsPath();
        // Before the first window: the forms translate their texts as they are built.
        if (!InstallTranslations(ChooseLanguage(vantrel::settings::ReadAppIni(iniPath).language,
                                                SystemUiLocale()))) {
            std::fprintf(stderr,
                         "vantrel: no English translation in %s; the window shows Chinese\n",
                         qPrintable(TranslationFolders().join(QStringLiteral(", "))));
        }
        LinkShared link;
        TForm1 form1(link, iniPath);
        TFormCalib formCalib(link, form1);
        form1.SetCalibForm(&formCalib);
        TFormTcp formTcp(link, form1, formCalib);
        QObject::connect(&form1, &TForm1::Closed, &app, &QApplication::quit);
        form1.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Vantrel"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Vantrel"), QString());
    }
    return 1;
}
