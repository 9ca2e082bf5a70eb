#include "Unitthread.h"

#include "Unitcalib.h"
#include "Unitmain.h"

TFormTcp::TFormTcp(LinkShared& link, TForm1& form1, TFormCalib& formCalib)
    : QWidget(nullptr),
      events_(this, pages_),
      thread_(link.inbox, link.capture, events_, &link.upgrade) {
    setObjectName(QStringLiteral("FormTcp"));
    setWindowTitle(tr("通信线程"));
    // Before the thread starts: the list of receivers is not guarded.
    form1.RegisterPages(pages_);
    formCalib.RegisterPages(pages_);
    thread_.start();
}

TFormTcp::~TFormTcp() {
    events_.Close();
    thread_.Stop();
}
