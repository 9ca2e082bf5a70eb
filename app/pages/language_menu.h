// The menu "语言" of the main window: the language the windows speak from
// the next start (Main/Language), or the system's. The windows build their
// texts once, so a change is written at once and said to apply after a
// restart.
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QString>

class QMainWindow;

class LanguageMenu {
    Q_DECLARE_TR_FUNCTIONS(LanguageMenu)

  public:
    // `setting`: Main/Language as read at start-up. `chosen` writes a new
    // value into the settings file.
    LanguageMenu(QMainWindow& main, const QString& setting,
                 std::function<void(const QString&)> chosen);

  private:
    void Choose(const QString& setting, const QString& name);

    QMainWindow& main_;
    std::function<void(const QString&)> chosen_;
    QString setting_;
};
