// The Lua page's output box and the listener for what Lua programs print.
#include <QCheckBox>
#include <QCoreApplication>

#include "lua/lua_listener.h"
#include "pages/lua_page.h"
#include "ui_lua_page.h"

namespace lua = vantrel::lua;

namespace {

constexpr int kReceiveBufferBytes = 1 << 20;

}  // namespace

void LuaPage::ClearOutput() {
    out_.Clear();
}

void LuaPage::ListenerClicked() {
    if (!panel_->CheckBoxUDP777->isChecked()) {
        IdUDPServer1.close();
        ReportDropped();
        out_.AddLine(lua::ListenerClosedLine(listenPort_));
        return;
    }
    if (const QString failure = Listen(); !failure.isEmpty()) {
        ShowMessage(failure);
    }
}

QString LuaPage::Listen() {
    QCheckBox* box = panel_->CheckBoxUDP777;
    if (IdUDPServer1.state() == QAbstractSocket::BoundState) {
        box->setChecked(true);
        return {};
    }
    // Not shared: a second program on the port would take the output away
    // from this one without a word.
    if (!IdUDPServer1.bind(QHostAddress::AnyIPv4, static_cast<quint16>(listenPort_),
                           QAbstractSocket::DontShareAddress)) {
        const bool refused = IdUDPServer1.error() == QAbstractSocket::SocketAccessError;
        // The box shows whether the listener is on.
        box->setChecked(false);
        return lua::ListenFailureMessage(listenPort_, IdUDPServer1.errorString(), refused,
                                         QCoreApplication::applicationFilePath());
    }
    box->setChecked(true);
    // The system keeps only some 256 datagrams by default: output printed
    // while this thread is busy elsewhere would be lost before it is read.
    IdUDPServer1.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                 kReceiveBufferBytes);
    out_.AddLine(lua::ListenerOpenedLine(listenPort_));
    return {};
}

void LuaPage::ReadDatagrams() {
    // What is left waiting raises the socket's read event again on the next
    // turn of the event loop.
    lua::UdpDatagramSource source(IdUDPServer1);
    const auto show = [this](QByteArrayView datagram) {
        if (sink_ != nullptr) {
            sink_->LuaPrinted(datagram);
        }
        ShowLuaOutput(datagram);
    };
    if (turns_.Turn(source, show)) {
        floodQuiet_.start();
    }
}

void LuaPage::ReportDropped() {
    floodQuiet_.stop();
    if (const int dropped = turns_.TakeDropped(); dropped > 0) {
        out_.AddLine(lua::DroppedDatagramsLine(listenPort_, dropped));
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

void LuaPage::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report, [this](const vantrel::report::LogLine& r) { LogLine(r.target, r.text); },
        [this](const vantrel::report::SerialLine& r) { SerialLine(r.text); });
}
