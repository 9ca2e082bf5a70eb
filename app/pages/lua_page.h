// The page "Lua小程序": a Lua file shown and downloaded into the instrument
// (its slot markers fill the sixteen command slots), the slots and the
// scratch box run at once with 65H, and the output box MemoLuaOut with the
// listener for what Lua programs print. The box also shows the link's Lua
// lines and the text the instrument prints on its serial port.
#pragma once

#include <array>
#include <memory>

#include <QCoreApplication>
#include <QTimer>
#include <QUdpSocket>

#include "lua/lua_listener.h"
#include "lua/lua_output.h"
#include "lua/slot_markers.h"
#include "pages/lua_out_box.h"
#include "pages/page.h"
#include "station/lua_output.h"

class QFileDialog;
class QLineEdit;
class QPushButton;
class FocusInFilter;

namespace Ui {
class TForm1;
class LuaPageForm;
}  // namespace Ui
namespace vantrel::settings {
struct AppIni;
}

class LuaPage final : public Page<Ui::TForm1> {
    Q_DECLARE_TR_FUNCTIONS(LuaPage)

  public:
    explicit LuaPage(const PageContext<Ui::TForm1>& context);
    ~LuaPage() override;

    // The file's path, the slots and the listener's port from app.ini.
    void Load(const vantrel::settings::AppIni& ini);
    void Store(vantrel::settings::AppIni& ini) const;

    // Controls the window wires to its slots.
    Ui::LuaPageForm& Panel() { return *panel_; }
    QPushButton* SlotButton(int slot) const {
        return slotButtons_.at(static_cast<std::size_t>(slot - 1));
    }
    QUdpSocket& Listener() { return IdUDPServer1; }
    // MemoLuaOut, where other pages report too (the clock write).
    LuaOutBox& OutBox() { return out_; }
    // Signals when MemoLua or MemoLuaTemp is entered.
    FocusInFilter& MemoEnter() { return *memoEnter_; }

    // Button32 "打开文件": the file dialog; the chosen file is shown.
    void ChooseFile();
    // Button34 "下载Lua程序".
    void Download();
    // MemoLuaEnter: MemoLua takes Tab as text from now on.
    void MemoEntered();
    // Button8 .. Button41: slot 1 .. 16.
    void RunSlot(int slot);
    // Button37: the scratch program.
    void RunScratch();
    // Button27 "清屏".
    void ClearOutput();
    // CheckBoxUDP777Click.
    void ListenerClicked();
    // Opens the listener unless it is open, as ticking the box does, without
    // a message box: an empty text when it listens, its failure message
    // otherwise.
    QString Listen();
    // Also hands every datagram shown to `sink` (the production station's
    // Lua step); null: to nobody. It must outlive the page.
    void SetOutputSink(vantrel::station::LuaOutputSink* sink) { sink_ = sink; }
    // IdUDPServer1UDPRead: one turn of reading the listener.
    void ReadDatagrams();

    void Report(const vantrel::LinkReport& report) override;

  private:
    // The reports it shows.
    void LogLine(vantrel::LogTarget target, const QString& text);
    void SerialLine(const QString& text);

    QLineEdit* SlotCommand(int slot) const;
    QLineEdit* SlotNote(int slot) const;
    void AddSlotButtons();
    void ShowFile(const QString& path);
    void FillSlots();
    void SendLuaText(const QString& text);
    void ShowMessage(const QString& text);
    void ShowLuaOutput(QByteArrayView datagram);
    void ReportDropped();

    std::unique_ptr<Ui::LuaPageForm> panel_;
    std::array<QPushButton*, vantrel::lua::kLuaSlotCount> slotButtons_{};
    QFileDialog* OpenDialog1 = nullptr;
    bool choosing_ = false;  // OpenDialog1 is open for "打开文件" of this page
    std::unique_ptr<FocusInFilter> memoEnter_;
    LuaOutBox out_;
    QUdpSocket IdUDPServer1;
    int listenPort_ = 777;
    vantrel::lua::LuaOutputLines lines_;  // the listener's line state
    vantrel::lua::ListenerTurns turns_;
    QTimer floodQuiet_;  // runs from the last datagram dropped to the flood's line
    vantrel::station::LuaOutputSink* sink_ = nullptr;
};
