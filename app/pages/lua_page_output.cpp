// The Lua page's output box and the listener for what Lua programs print.
#include <QCheckBox>
#include <QCoreApplication>
#include <QNetworkDatagram>

#include "lua/lua_listener.h"
#include "pages/lua_page.h"
#include "ui_lua_page.h"

namespace lua = vantrel::lua;

void LuaPage::ClearOutput() {
    out_.Clear();
}

void LuaPage::ListenerClicked() {
    QCheckBox* box = panel_->CheckBoxUDP777;
    if (!box->isChecked()) {
        IdUDPServer1.close();
        out_.AddLine(lua::ListenerClosedLine(listenPort_));
        return;
    }
    if (IdUDPServer1.state() == QAbstractSocket::BoundState) {
        return;
    }
    // Not shared: a second program on the port would take the output away
    // from this one without a word.
    if (!IdUDPServer1.bind(QHostAddress::AnyIPv4, static_cast<quint16>(listenPort_),
                           QAbstractSocket::DontShareAddress)) {
        const bool refused = IdUDPServer1.error() == QAbstractSocket::SocketAccessError;
        const QString message =
            lua::ListenFailureMessage(listenPort_, IdUDPServer1.errorString(), refused,
                                      QCoreApplication::applicationFilePath());
        // The box shows whether the listener is on.
        box->setChecked(false);
        ShowMessage(message);
        return;
    }
    out_.AddLine(lua::ListenerOpenedLine(listenPort_));
}

void LuaPage::ReadDatagrams() {
    while (IdUDPServer1.hasPendingDatagrams()) {
        // Bytes beyond the first 4096 of a datagram are dropped.
        const QNetworkDatagram datagram = IdUDPServer1.receiveDatagram(lua::kMaxOutputDatagram);
        ShowLuaOutput(datagram.data());
    }
}

void LuaPage::ShowLuaOutput(QByteArrayView datagram) {
    for (const lua::LuaOutputEdit& edit : lines_.Feed(datagram, out_.HoldsLine())) {
        if (edit.kind == lua::LuaOutputEdit::Kind::AppendLine) {
            out_.AddLine(edit.text);
        } else {
            out_.ExtendLastLine(edit.text);
        }
    }
}

void LuaPage::LogLine(vantrel::LogTarget target, const QString& text) {
    if (target == vantrel::LogTarget::LuaOut) {
        out_.AddLine(text);
    }
}

void LuaPage::SerialLine(const QString& text) {
    out_.AddLine(text);
}
