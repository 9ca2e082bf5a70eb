#include "Unitthread.h"

#include "Unitcalib.h"
#include "Unitmain.h"

TFormTcp::TFormTcp(TLinkShared& link, TForm1& form1, TFormCalib& formCalib)
    : QWidget(nullptr),
      form1_(form1),
      formCalib_(formCalib),
      events_(this, *this),
      thread_(link.inbox, link.capture, events_) {
    setObjectName(QStringLiteral("FormTcp"));
    setWindowTitle(QStringLiteral("通信线程"));
    thread_.start();
}

TFormTcp::~TFormTcp() {
    events_.Close();
    thread_.Stop();
}

void TFormTcp::LogLine(vantrel::LogTarget target, const QString& text) {
    switch (target) {
        case vantrel::LogTarget::Main:
            form1_.AddLogLine(text);
            break;
        case vantrel::LogTarget::Calib:
            formCalib_.AddLogLine(text);
            break;
        case vantrel::LogTarget::LuaOut:
            form1_.AddLuaOutLine(text);
            break;
    }
}

void TFormTcp::SerialLine(const QString& text) {
    form1_.AddLuaOutLine(text);
}

void TFormTcp::GpioMeterBlock(const vantrel::readings::GpioMeterBlock& block) {
    form1_.ShowGpioMeterBlock(block);
}

void TFormTcp::AdcBlock(const vantrel::readings::AdcValues& values) {
    form1_.ShowAdcBlock(values);
}

void TFormTcp::SerialStateChanged(const vantrel::SerialStatus& status) {
    form1_.ShowSerialState(status);
}
