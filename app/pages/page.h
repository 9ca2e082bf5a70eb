// A page of a window: one panel of controls as a class that holds its own
// state and reads and writes only its own controls. A page method reads its
// controls, calls the core library and shows the result; what a test can
// check without a window belongs in the core library.
//
// How a page is made, for every page of every window:
//  - it is built from a PageContext: the window's controls (`ui`), the
//    window itself (parent of the dialogs, message boxes and button groups
//    the page creates) and the link (the inbox it queues and sends through,
//    the capture hand-over);
//  - a log box it writes to is given to it as a LogBox in its constructor;
//  - it is a LinkEvents receiver: a page that shows reports overrides
//    Report with a TakeReport call that names a handler for each of them;
//    its window adds it to the report fan-out in RegisterPages;
//  - it has no slots: the window connects the controls to its own slots,
//    each a one-line forward to the page.
#pragma once

#include "reports/link_events.h"

class QWidget;
struct LinkShared;

template <typename Ui>
struct PageContext {
    Ui& ui;
    QWidget& window;
    LinkShared& link;
};

template <typename Ui>
class Page : public vantrel::LinkEvents {
  public:
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // A page shows no report unless it says which.
    void Report(const vantrel::LinkReport&) override {}

  protected:
    explicit Page(const PageContext<Ui>& context)
        : ui(context.ui), window_(context.window), link_(context.link) {}

    Ui& ui;
    QWidget& window_;
    LinkShared& link_;
};
