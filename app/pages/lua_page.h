// The page "Lua小程序" as far as it goes: the last Lua file's path and the
// sixteen command slots kept in app.ini, and the output box MemoLuaOut, which
// shows the link's Lua lines and the text the instrument prints on its
// serial port.
#pragma once

#include "pages/page.h"

class QLineEdit;
class TLogBox;

namespace Ui {
class TForm1;
}
namespace vantrel::settings {
struct AppIni;
}

class LuaPage final : public TPage<Ui::TForm1> {
  public:
    // `out` is MemoLuaOut.
    LuaPage(const TPageContext<Ui::TForm1>& context, TLogBox& out);

    void Load(const vantrel::settings::AppIni& ini);
    void Store(vantrel::settings::AppIni& ini) const;

    void LogLine(vantrel::LogTarget target, const QString& text) override;
    void SerialLine(const QString& text) override;

  private:
    QLineEdit* SlotCommand(int slot) const;
    QLineEdit* SlotNote(int slot) const;

    TLogBox& out_;
};
