/*
 * Builds the calibration window and turns its button clicks into calls on four page objects. The
 * constructor makes the pages over one form and ties the buttons to slots by object name; a click
 * then runs a one-line slot that calls the page, often with the button's own name so that one page
 * method serves many buttons. The input page and the log panel are built on the same table, and
 * three of the four pages share one log. The form has to be set up before the pages, and the pages
 * have to exist before a slot runs.
 */
#include "Unitcalib.h"

#include <QPushButton>

#include "Unitmain.h"
#include "log_box.h"
#include "pages/calib_input_page.h"
#include "pages/calib_log_panel.h"
#include "pages/calib_output_page.h"
#include "pages/calib_reset_page.h"
#include "reports/fan_out_events.h"
#include "ui_Unitcalib.h"
#include "window_place.h"

namespace {

// Used twice, for the first size in the constructor and for the placement in ShowOver, so both
// have to work from the same pair.
constexpr int kCalibWidth = 866;
constexpr int kCalibHeight = 469;

}  // namespace

// Qt::Window makes this a window of its own even when a parent is given, and the hint keeps it
// above the main window while the user works there.
TFormCalib::TFormCalib(LinkShared& link, const TForm1& form1, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ui(new Ui::TFormCalib) {
    ui->setupUi(this);
    // Memo1 exists only once setupUi has run, and the pages below take *log_, so the log box comes
    // between the two.
    log_ = std::make_unique<LogBox>(*ui->Memo1);
    const PageContext<Ui::TFormCalib> context{*ui, *this, link};
    // The lambda keeps a reference to form1, not its readings: each call fetches the values of
    // that moment. form1 therefore has to outlive any call the input page makes.
    inputs_ = std::make_unique<CalibInputPage>(context, *log_, table_,
                                               [&form1] { return form1.LiveAdcValues(); });
    outputs_ = std::make_unique<CalibOutputPage>(context, *log_);
    reset_ = std::make_unique<CalibResetPage>(context);
    logPanel_ = std::make_unique<CalibLogPanel>(context, *log_, table_);
    // Comes after setupUi because the buttons are looked up among the window's children.
    ConnectHandlers();
    resize(kCalibWidth, kCalibHeight);
}

// Defined here, where the page types are complete; the header only declares them, and unique_ptr
// can't delete an incomplete type. Members go in reverse order of declaration, so the pages are
// gone before the table, the log and the form they were given.
TFormCalib::~TFormCalib() = default;

void TFormCalib::ShowOver(const QWidget& owner) {
    // The frame geometry counts the title bar and borders, so the centre is that of the window as
    // seen. A frame at (100, 100) of 1097 x 700 gives (648, 449).
    const QPoint centre = owner.frameGeometry().center();
    OpenWindowAt(*this, QSize(kCalibWidth, kCalibHeight), &centre);
    // show() alone changes nothing for a window that is already open but covered; raise() brings
    // it to the front and activateWindow() asks for the keyboard focus.
    show();
    raise();
    activateWindow();
}

void TFormCalib::RegisterPages(vantrel::FanOutEvents& reports) {
    // The log panel is the one page added here; the input, output and reset pages get no reports
    // by this way.
    reports.Add(*logPanel_);
}

void TFormCalib::ConnectHandlers() {
    using Handler = void (TFormCalib::*)();
    // One row per button: the object name in the form and the slot it runs. A new button needs a
    // row here, a slot in the header and a slot body below.
    const struct {
        const char* button;
        Handler handler;
    } buttons[] = {
        {"ButtonWriteCH1", &TFormCalib::ButtonWriteCH1Click},
        {"Button1", &TFormCalib::Button1Click},
        {"Button2", &TFormCalib::Button2Click},
        {"Button3", &TFormCalib::Button3Click},
        {"Button4", &TFormCalib::Button4Click},
        {"Button5", &TFormCalib::Button5Click},
        {"Button6", &TFormCalib::Button6Click},
        {"Button7", &TFormCalib::Button7Click},
        {"Button30", &TFormCalib::Button30Click},
        {"Button31", &TFormCalib::Button31Click},
        {"Button32", &TFormCalib::Button32Click},
        {"Button33", &TFormCalib::Button33Click},
        {"Button34", &TFormCalib::Button34Click},
        {"Button35", &TFormCalib::Button35Click},
        {"Button8", &TFormCalib::Button8Click},
        {"Button9", &TFormCalib::Button9Click},
        {"Button28", &TFormCalib::Button28Click},
        {"Button29", &TFormCalib::Button29Click},
        {"Button36", &TFormCalib::Button36Click},
        {"Button37", &TFormCalib::Button37Click},
        {"Button16", &TFormCalib::Button16Click},
        {"Button11", &TFormCalib::Button11Click},
        {"Button39", &TFormCalib::Button39Click},
        {"Button40", &TFormCalib::Button40Click},
        {"Button10", &TFormCalib::Button10Click},
        {"Button15", &TFormCalib::Button15Click},
        {"Button18", &TFormCalib::Button18Click},
        {"Button19", &TFormCalib::Button19Click},
        {"Button21", &TFormCalib::Button21Click},
        {"Button23", &TFormCalib::Button23Click},
        {"Button25", &TFormCalib::Button25Click},
        {"Button22", &TFormCalib::Button22Click},
        {"Button24", &TFormCalib::Button24Click},
        {"Button26", &TFormCalib::Button26Click},
        {"Button27", &TFormCalib::Button27Click},
        {"ButtonWriteCalibTVCC", &TFormCalib::ButtonWriteCalibTVCCClick},
        {"ButtonDACVolt", &TFormCalib::ButtonDACVoltClick},
        {"ButtonDACCurr", &TFormCalib::ButtonDACCurrClick},
        {"Button13", &TFormCalib::Button13Click},
        {"ButtonClear", &TFormCalib::ButtonClearClick},
        {"Button12", &TFormCalib::Button12Click},
        {"Button38", &TFormCalib::Button38Click},
        {"Button17", &TFormCalib::Button17Click},
        {"Button20", &TFormCalib::Button20Click},
    };
    for (const auto& b : buttons) {
        // findChild searches all levels of children and gives null when no push button has that
        // name. connect then prints a warning and makes no connection, so a button renamed in the
        // form alone would stop working without a compile error.
        connect(findChild<QPushButton*>(QLatin1String(b.button)), &QPushButton::clicked, this,
                b.handler);
    }
}

// ---- Slots: each forwards to the page that owns the control -----------------

void TFormCalib::ButtonWriteCH1Click() {
    // Each PressPoint slot passes the name that its row in ConnectHandlers uses, since the page
    // can't otherwise tell which of the 24 point buttons was pressed. Change both together.
    inputs_->PressPoint(u"ButtonWriteCH1");
}
void TFormCalib::Button1Click() {
    inputs_->PressPoint(u"Button1");
}
void TFormCalib::Button2Click() {
    inputs_->PressPoint(u"Button2");
}
void TFormCalib::Button3Click() {
    inputs_->PressPoint(u"Button3");
}
void TFormCalib::Button4Click() {
    inputs_->PressPoint(u"Button4");
}
void TFormCalib::Button5Click() {
    inputs_->PressPoint(u"Button5");
}
void TFormCalib::Button6Click() {
    inputs_->PressPoint(u"Button6");
}
void TFormCalib::Button7Click() {
    inputs_->PressPoint(u"Button7");
}
void TFormCalib::Button30Click() {
    inputs_->PressPoint(u"Button30");
}
void TFormCalib::Button31Click() {
    inputs_->PressPoint(u"Button31");
}
void TFormCalib::Button32Click() {
    inputs_->PressPoint(u"Button32");
}
void TFormCalib::Button33Click() {
    inputs_->PressPoint(u"Button33");
}
void TFormCalib::Button34Click() {
    inputs_->PressPoint(u"Button34");
}
void TFormCalib::Button35Click() {
    inputs_->PressPoint(u"Button35");
}
void TFormCalib::Button8Click() {
    inputs_->PressPoint(u"Button8");
}
void TFormCalib::Button9Click() {
    inputs_->PressPoint(u"Button9");
}
void TFormCalib::Button28Click() {
    inputs_->PressPoint(u"Button28");
}
void TFormCalib::Button29Click() {
    inputs_->PressPoint(u"Button29");
}
void TFormCalib::Button36Click() {
    inputs_->PressPoint(u"Button36");
}
void TFormCalib::Button37Click() {
    inputs_->PressPoint(u"Button37");
}
void TFormCalib::Button16Click() {
    inputs_->PressPoint(u"Button16");
}
void TFormCalib::Button11Click() {
    inputs_->PressPoint(u"Button11");
}
void TFormCalib::Button39Click() {
    inputs_->PressPoint(u"Button39");
}
void TFormCalib::Button40Click() {
    inputs_->PressPoint(u"Button40");
}
void TFormCalib::Button10Click() {
    // Works on the table shared with the log panel, so it depends on what was last read there.
    inputs_->CopyToOtherRanges();
}
void TFormCalib::Button15Click() {
    // The ten set buttons share PressSet and the three write buttons share PressWrite; the name
    // again picks the button.
    outputs_->PressSet(u"Button15");
}
void TFormCalib::Button18Click() {
    outputs_->PressSet(u"Button18");
}
void TFormCalib::Button19Click() {
    outputs_->PressSet(u"Button19");
}
void TFormCalib::Button21Click() {
    outputs_->PressSet(u"Button21");
}
void TFormCalib::Button23Click() {
    outputs_->PressSet(u"Button23");
}
void TFormCalib::Button25Click() {
    outputs_->PressSet(u"Button25");
}
void TFormCalib::Button22Click() {
    outputs_->PressSet(u"Button22");
}
void TFormCalib::Button24Click() {
    outputs_->PressSet(u"Button24");
}
void TFormCalib::Button26Click() {
    outputs_->PressSet(u"Button26");
}
void TFormCalib::Button27Click() {
    outputs_->PressSet(u"Button27");
}
void TFormCalib::ButtonWriteCalibTVCCClick() {
    outputs_->PressWrite(u"ButtonWriteCalibTVCC");
}
void TFormCalib::ButtonDACVoltClick() {
    outputs_->PressWrite(u"ButtonDACVolt");
}
void TFormCalib::ButtonDACCurrClick() {
    outputs_->PressWrite(u"ButtonDACCurr");
}
void TFormCalib::Button13Click() {
    reset_->ResetCalibration();
}
void TFormCalib::ButtonClearClick() {
    logPanel_->Clear();
}
void TFormCalib::Button12Click() {
    logPanel_->ReadTable();
}
void TFormCalib::Button38Click() {
    logPanel_->FillBoxes();
}
void TFormCalib::Button17Click() {
    // Button17 and Button20 lead to the same method, and only the name passed tells the two
    // requests apart.
    logPanel_->CalibrationMode(u"Button17");
}
void TFormCalib::Button20Click() {
    logPanel_->CalibrationMode(u"Button20");
}
