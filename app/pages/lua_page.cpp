#include "pages/lua_page.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QNetworkProxy>

#include "frame/text_codec.h"
#include "link_shared.h"
#include "lua/lua_command.h"
#include "lua/lua_file.h"
#include "lua/lua_listener.h"
#include "pages/focus_in_filter.h"
#include "pages/message_box.h"
#include "settings/app_ini.h"
#include "ui_Unitmain.h"
#include "ui_lua_page.h"

namespace lua = vantrel::lua;
namespace settings = vantrel::settings;

namespace {

// Column of the slot buttons in the grid of notes and commands.
constexpr int kSlotButtonColumn = 3;
// Button8 .. Button41, the buttons "执行" of slots 1 .. 16.
constexpr std::array<int, lua::kLuaSlotCount> kSlotButtonNumbers = {8,  9,  10, 11, 12, 13, 25, 26,
                                                                    28, 33, 35, 36, 38, 39, 40, 41};

std::span<const std::uint8_t> Bytes(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()),
            static_cast<std::size_t>(b.size())};
}

// A box's text as the instrument gets it: its lines joined by CR LF.
QString CrLfText(const QPlainTextEdit& box) {
    return lua::ScratchProgram(box.toPlainText().split(QLatin1Char('\n')));
}

}  // namespace

LuaPage::LuaPage(const PageContext<Ui::TForm1>& context)
    : Page(context), panel_(std::make_unique<Ui::LuaPageForm>()), out_(*ui.MemoLuaOut) {
    auto* panel = new QWidget(ui.TabSheet3);
    panel_->setupUi(panel);
    // Between the slots and the output box.
    ui.layout24->insertWidget(1, panel, 1);
    AddSlotButtons();
    panel_->MemoLua->setPlainText(lua::LuaEditorStartText());
    panel_->MemoLuaTemp->setPlainText(lua::ScratchStartLines().join(QLatin1Char('\n')));

    OpenDialog1 = new QFileDialog(&window_);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    // The firmware group box runs this dialog too: only a choice this page
    // asked for is a Lua file.
    QObject::connect(OpenDialog1, &QFileDialog::finished, &window_, [this](int result) {
        if (!choosing_) {
            return;
        }
        choosing_ = false;
        if (result == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
            ShowFile(OpenDialog1->selectedFiles().constFirst());
        }
    });

    // Owned by the page: the boxes outlive it while the window is torn down,
    // and a focus change then must not reach a page that is gone.
    memoEnter_ = std::make_unique<FocusInFilter>();
    memoEnter_->Watch(*panel_->MemoLua);
    memoEnter_->Watch(*panel_->MemoLuaTemp);

    IdUDPServer1.setObjectName(QStringLiteral("IdUDPServer1"));
    // Output comes straight from the instrument; asking the system for a
    // proxy would only start a lookup thread.
    IdUDPServer1.setProxy(QNetworkProxy::NoProxy);
    floodQuiet_.setSingleShot(true);
    floodQuiet_.setInterval(lua::kFloodQuietMs);
    QObject::connect(&floodQuiet_, &QTimer::timeout, &window_, [this] { ReportDropped(); });
}

LuaPage::~LuaPage() = default;

void LuaPage::AddSlotButtons() {
    for (int n = 1; n <= lua::kLuaSlotCount; ++n) {
        auto* button = new QPushButton(tr("执行"), ui.TabSheet3);
        button->setObjectName(
            QStringLiteral("Button%1").arg(kSlotButtonNumbers[static_cast<std::size_t>(n - 1)]));
        ui.layout20->addWidget(button, n, kSlotButtonColumn);
        slotButtons_[static_cast<std::size_t>(n - 1)] = button;
    }
}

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
    listenPort_ = ini.listenPort;
    panel_->CheckBoxUDP777->setText(lua::ListenerCaption(listenPort_));
}

void LuaPage::Store(settings::AppIni& ini) const {
    ini.luaFileName = ui.RichEditFileName->text();
    for (int n = 1; n <= settings::kLuaSlots; ++n) {
        ini.luaCmd[static_cast<std::size_t>(n - 1)] = SlotCommand(n)->text();
        ini.luaNote[static_cast<std::size_t>(n - 1)] = SlotNote(n)->text();
    }
}

// ---- The Lua file ------------------------------------------------------------

void LuaPage::ChooseFile() {
    OpenDialog1->setNameFilter(QStringLiteral("*.lua"));
    choosing_ = true;
    // Not exec(): the dialog reports the file it was closed with.
    OpenDialog1->open();
}

void LuaPage::ShowFile(const QString& path) {
    const lua::LuaFile file = lua::ReadLuaFile(path);
    if (file.status != lua::LuaFileStatus::Ok) {
        ShowMessage(lua::LuaFileMessage(file.status));
        return;
    }
    ui.RichEditFileName->setText(QFileInfo(path).absoluteFilePath());
    panel_->MemoLua->setPlainText(lua::LuaFileText(file.bytes));
}

void LuaPage::Download() {
    const lua::LuaFile file = lua::ReadLuaFile(ui.RichEditFileName->text());
    if (file.status != lua::LuaFileStatus::Ok) {
        ShowMessage(lua::LuaFileMessage(file.status));
        return;
    }
    // The file's bytes are what is sent; the box shows them as they are now.
    panel_->MemoLua->setPlainText(lua::LuaFileText(file.bytes));
    FillSlots();
    if (!link_.inbox.QueueLuaDownload(Bytes(file.bytes))) {
        ShowMessage(tr("下载未开始：通信线程没有接受这个任务"));
    }
}

void LuaPage::FillSlots() {
    const lua::LuaSlots declared =
        lua::ParseSlotMarkers(vantrel::ToInstrumentText(CrLfText(*panel_->MemoLua)));
    for (int n = 1; n <= lua::kLuaSlotCount; ++n) {
        const lua::LuaSlot& s = declared[static_cast<std::size_t>(n - 1)];
        SlotNote(n)->setText(s.note);
        SlotCommand(n)->setText(s.command);
    }
}

void LuaPage::MemoEntered() {
    panel_->MemoLua->setTabChangesFocus(false);
}

// ---- Lua text run at once ------------------------------------------------------

void LuaPage::RunSlot(int slot) {
    SendLuaText(SlotCommand(slot)->text());
}

void LuaPage::RunScratch() {
    SendLuaText(CrLfText(*panel_->MemoLuaTemp));
}

void LuaPage::SendLuaText(const QString& text) {
    if (panel_->CheckBoxClear->isChecked()) {
        out_.Clear();
    }
    const lua::LuaCommandText command = lua::PrepareLuaCommand(text);
    if (!command.error.isEmpty()) {
        out_.AddLine(command.error);
        return;
    }
    if (!link_.inbox.SendLuaCommand(Bytes(command.bytes))) {
        out_.AddLine(tr("Lua程序未发送：等待发送的请求过多"));
    }
}

void LuaPage::ShowMessage(const QString& text) {
    OpenMessageBox(window_, QMessageBox::Information, QStringLiteral("LuaMessageBox"), text);
}
