/*
 * Builds a menu of checkable languages and passes a new choice on. The constructor ticks the entry
 * equal to the trimmed, lower-case setting, so " EN " finds "en". A triggered entry goes to
 * Choose, which hands the value to the callback and then tells the user about the restart.
 */
#include "pages/language_menu.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "pages/message_box.h"

LanguageMenu::LanguageMenu(QMainWindow& main, const QString& setting,
                           std::function<void(const QString&)> chosen)
    : main_(main), chosen_(std::move(chosen)), setting_(setting.trimmed().toLower()) {
    auto* menu = new QMenu(tr("语言"), main.menuBar());
    menu->setObjectName(QStringLiteral("MenuLanguage"));
    // Before "帮助", the last menu.
    const QList<QAction*> menus = main.menuBar()->actions();
    // insertMenu appends when the action to insert before is null, which covers a menu bar that is
    // still empty.
    main.menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.last(), menu);
    auto* group = new QActionGroup(menu);
    struct Choice {
        const char* objectName;
        QString setting;
        QString name;
    };
    const Choice choices[] = {
        {"ActionLanguageSystem", QString(), tr("跟随系统")},
        {"ActionLanguageChinese", QStringLiteral("zh"), tr("中文")},
        {"ActionLanguageEnglish", QStringLiteral("en"), tr("英文")},
    };
    bool known = false;
    for (const Choice& c : choices) {
        QAction* action = menu->addAction(c.name);
        action->setObjectName(QLatin1String(c.objectName));
        action->setCheckable(true);
        action->setChecked(c.setting == setting_);
        known = known || c.setting == setting_;
        group->addAction(action);
        // The connection lasts as long as the menu but the lambda uses `this`, so this object must
        // live while the menu can be used.
        QObject::connect(action, &QAction::triggered, menu,
                         [this, s = c.setting, n = c.name] { Choose(s, n); });
    }
    // A value the program does not know follows the system, as at start-up.
    if (!known) {
        // setting_ keeps the unknown value, say "fr", so picking this entry still counts as a
        // change and is written.
        group->actions().first()->setChecked(true);
    }
}

void LanguageMenu::Choose(const QString& setting, const QString& name) {
    // Picking the current language again writes nothing and shows no box.
    if (setting == setting_) {
        return;
    }
    setting_ = setting;
    chosen_(setting);
    OpenMessageBox(main_, QMessageBox::Information, QStringLiteral("LanguageChangedBox"),
                   tr("语言已设为“%1”，重新启动程序后生效。").arg(name));
}
