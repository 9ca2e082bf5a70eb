#include "pages/lua_page.h"

#include <QLineEdit>

#include "log_box.h"
#include "settings/app_ini.h"
#include "ui_Unitmain.h"

namespace settings = vantrel::settings;

LuaPage::LuaPage(const TPageContext<Ui::TForm1>& context, TLogBox& out)
    : TPage(context), out_(out) {}

QLineEdit* LuaPage::SlotCommand(int slot) const {
    return window_.findChild<QLineEdit*>(QStringLiteral("EditLua%1").arg(slot));
}

QLineEdit* LuaPage::SlotNote(int slot) const {
    return window_.findChild<QLineEdit*>(QStringLiteral("EditLuaNote%1").arg(slot));
}

void LuaPage::Load(const settings::AppIni& ini) {
    ui.RichEditFileName->setText(ini.luaFileName);
    for (int n = 1; n <= settings::kLuaSlots; ++n) {
        SlotCommand(n)->setText(ini.luaCmd[static_cast<std::size_t>(n - 1)]);
        SlotNote(n)->setText(ini.luaNote[static_cast<std::size_t>(n - 1)]);
    }
}

void LuaPage::Store(settings::AppIni& ini) const {
    ini.luaFileName = ui.RichEditFileName->text();
    for (int n = 1; n <= settings::kLuaSlots; ++n) {
        ini.luaCmd[static_cast<std::size_t>(n - 1)] = SlotCommand(n)->text();
        ini.luaNote[static_cast<std::size_t>(n - 1)] = SlotNote(n)->text();
    }
}

void LuaPage::LogLine(vantrel::LogTarget target, const QString& text) {
    if (target == vantrel::LogTarget::LuaOut) {
        out_.Add(text);
    }
}

void LuaPage::SerialLine(const QString& text) {
    out_.Add(text);
}
