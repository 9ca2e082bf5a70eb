// The main window's wiring: every control's signal to its specified slot.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>

#include <qcustomplot.h>

#include "Unitmain.h"
#include "click_label.h"
#include "pages/capture_rate_status.h"
#include "pages/focus_in_filter.h"
#include "pages/live_panel.h"
#include "pages/lua_page.h"
#include "pages/meter_history_window.h"
#include "pages/outputs_page.h"
#include "pages/record_panel.h"
#include "pages/scan_page.h"
#include "pages/scope_page.h"
#include "pages/station_page.h"
#include "pages/system_page.h"
#include "pages/ui_outputs_page.h"
#include "pages/ui_scan_page.h"
#include "pages/ui_station_page.h"
#include "pages/upgrade_page.h"
#include "registers/register_map.h"
#include "ui_Unitmain.h"
#include "ui_lua_page.h"
#include "ui_upgrade_page.h"

// Runs once, from the constructor, after the timer and the pages exist and before the settings are
// loaded. A second run would connect everything twice, and each click would then act twice.
// Signals and slots are given as member pointers, so a wrong name or an argument that doesn't fit
// fails to compile. The connections end by themselves when the window or the sender is destroyed.
void TForm1::ConnectHandlers() {
    connect(ui->N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(ui->N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(ui->ToolButton1, &QAction::triggered, this, &TForm1::ToolButton1Click);
    connect(ui->ToolButton2, &QAction::triggered, this, &TForm1::ToolButton2Click);
    // This action comes from the history window object and not from the main form, so history_ has
    // to be built before this runs.
    connect(history_->MenuAction(), &QAction::triggered, this, &TForm1::ActionMeterHistoryClick);
    connect(ui->N9, &QAction::triggered, this, &TForm1::N9Click);
    connect(ui->N10, &QAction::triggered, this, &TForm1::N10Click);

    connect(ui->Button92, &QPushButton::clicked, this, &TForm1::Button92Click);
    connect(ui->Button101, &QPushButton::clicked, this, &TForm1::Button101Click);
    connect(ui->Button102, &QPushButton::clicked, this, &TForm1::Button102Click);
    // The upgrade, station, scan, Lua and outputs pages each have a form of their own, so their
    // buttons are reached through the page and not through ui.
    const Ui::UpgradePageForm& up = upgrade_->Controls();
    connect(up.Button105, &QPushButton::clicked, this, &TForm1::Button105Click);
    connect(up.Button104, &QPushButton::clicked, this, &TForm1::Button104Click);
    connect(up.Button103, &QPushButton::clicked, this, &TForm1::Button103Click);
    connect(up.ButtonStopUpgrade, &QPushButton::clicked, this, &TForm1::ButtonStopUpgradeClick);
    connect(up.Button106, &QPushButton::clicked, this, &TForm1::Button106Click);
    connect(up.Button107, &QPushButton::clicked, this, &TForm1::Button107Click);
    const Ui::StationPageForm& st = station_->Controls();
    connect(st.ButtonOpenPlan, &QPushButton::clicked, this, &TForm1::ButtonOpenPlanClick);
    connect(st.ButtonOpenDb, &QPushButton::clicked, this, &TForm1::ButtonOpenDbClick);
    connect(st.ButtonStart, &QPushButton::clicked, this, &TForm1::ButtonStartClick);
    connect(st.ButtonStop, &QPushButton::clicked, this, &TForm1::ButtonStopClick);
    // Sent for Enter only, not when the field loses the focus, so tabbing away doesn't enter a
    // serial number.
    connect(st.EditStationSerial, &QLineEdit::returnPressed, this,
            &TForm1::EditStationSerialReturn);

    const Ui::ScanPageForm& scan = scan_->Panel();
    connect(scan.Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(scan.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(scan.Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    // A mouse click, and a move of the selection by the keys.
    connect(scan.ListBox1, &QListWidget::itemClicked, this, &TForm1::ListBox1Click);
    // A click on another row sends both signals, so the slot may run twice for one click. Emptying
    // the list also moves the current row, to -1, so the slot has to cope with nothing being
    // selected.
    connect(scan.ListBox1, &QListWidget::currentRowChanged, this, &TForm1::ListBox1Click);

    using Handler = void (TForm1::*)();
    // The index is the GPIO line, so gpio[3] has to be the slot that passes 3. The array has ten
    // entries, and kGpioLines may not be larger, or the loop would read past its end.
    const Handler gpio[] = {&TForm1::CheckBoxD0Click, &TForm1::CheckBoxD1Click,
                            &TForm1::CheckBoxD2Click, &TForm1::CheckBoxD3Click,
                            &TForm1::CheckBoxD4Click, &TForm1::CheckBoxD5Click,
                            &TForm1::CheckBoxD6Click, &TForm1::CheckBoxD7Click,
                            &TForm1::CheckBoxD8Click, &TForm1::CheckBoxD9Click};
    for (int n = 0; n < vantrel::reg::kGpioLines; ++n) {
        // clicked is sent for the user's clicks but not for setChecked(), so a box that code
        // updates doesn't come back as a user's command.
        connect(live_->GpioBox(n), &QCheckBox::clicked, this, gpio[n]);
        // One slot for all speed buttons; it finds the line through sender(), so it needs no array
        // like the one for the boxes.
        connect(live_->SpeedButton(n), &QToolButton::clicked, this, &TForm1::SpeedButtonY7Click);
    }

    connect(ui->ButtonStartDSO, &QPushButton::clicked, this, &TForm1::ButtonStartDSOClick);
    connect(ui->ButtonStopDSO, &QPushButton::clicked, this, &TForm1::ButtonStopDSOClick);
    // valueChanged follows every change of value, whether dragged by the user or set by code.
    connect(ui->ScrollBarTrigLevel, &QScrollBar::valueChanged, this,
            &TForm1::ScrollBarTrigLevelChange);
    connect(ui->ScrollBarTrigPos, &QScrollBar::valueChanged, this, &TForm1::ScrollBarTrigPosChange);
    // currentIndexChanged is sent for changes by code too, but not when the same item is chosen
    // again.
    connect(ui->ComboBoxTrigChan, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxTrigChanChange);
    connect(ui->ComboBoxTrigMode, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxTrigModeChange);
    connect(ui->ComboBoxTrigEdge, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxTrigEdgeChange);
    connect(ui->ComboBoxDSO_Mode, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxDSO_ModeChange);
    connect(ui->ComboBoxCurrGain, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxCurrGainChange);
    // activated, unlike the signal of the boxes around it, is sent only when the user picks an
    // item, even the one already shown. Setting the rate by code therefore doesn't run
    // SampleRateChosen.
    connect(ui->ComboBoxFreq, &QComboBox::activated, this, &TForm1::ComboBoxFreqClick);
    connect(ui->ComboBoxSampleSize, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxSampleSizeChange);
    connect(ui->Button22, &QPushButton::clicked, this, &TForm1::Button22Click);
    connect(ui->Button23, &QPushButton::clicked, this, &TForm1::Button23Click);
    connect(ui->Button29, &QPushButton::clicked, this, &TForm1::Button29Click);
    connect(ui->Button24, &QPushButton::clicked, this, &TForm1::Button24Click);
    // The gain choices are radio buttons in a group, so one connection covers the whole group. The
    // slot ignores the id that the signal carries.
    connect(scope_->Ch1Gain(), &QButtonGroup::idClicked, this, &TForm1::Radio_CH1GainClick);
    connect(scope_->Ch2Gain(), &QButtonGroup::idClicked, this, &TForm1::Radio_CH2GainClick);
    connect(ui->Button20, &QPushButton::clicked, this, &TForm1::Button20Click);

    // TimerTCP is made in SetupWindow; with this connection missing, captures would be reported
    // but never plotted.
    connect(TimerTCP, &QTimer::timeout, this, &TForm1::TimerTCPTimer);
    connect(ui->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(record_->Button(), &QPushButton::clicked, this, &TForm1::ButtonRecordClick);
    connect(ui->Button30, &QPushButton::clicked, this, &TForm1::Button30Click);
    connect(ui->Button31, &QPushButton::clicked, this, &TForm1::Button31Click);
    connect(ui->CH1_Offset, &QScrollBar::valueChanged, this, &TForm1::CH1_OffsetChange);
    connect(ui->CH2_Offset, &QScrollBar::valueChanged, this, &TForm1::CH2_OffsetChange);

    connect(ui->LabelT1, &ClickLabel::clicked, this, &TForm1::LabelT1Click);
    connect(ui->LabelT2, &ClickLabel::clicked, this, &TForm1::LabelT2Click);
    connect(ui->LabelY1, &ClickLabel::clicked, this, &TForm1::LabelY1Click);
    connect(ui->LabelY2, &ClickLabel::clicked, this, &TForm1::LabelY2Click);
    // Both charts feed the same two slots, which pass on only the event. Its position is relative
    // to the chart it came from.
    for (QCustomPlot* chart : {ui->Chart1, ui->Chart2}) {
        connect(chart, &QCustomPlot::mouseMove, this, &TForm1::Chart1MouseMove);
        connect(chart, &QCustomPlot::mousePress, this, &TForm1::Chart1MouseDown);
    }

    Ui::LuaPageForm& luaPanel = lua_->Panel();
    connect(luaPanel.Button32, &QPushButton::clicked, this, &TForm1::Button32Click);
    connect(luaPanel.Button34, &QPushButton::clicked, this, &TForm1::Button34Click);
    // The sender is the page's event filter object, not the memo.
    connect(&lua_->MemoEnter(), &FocusInFilter::Entered, this, &TForm1::MemoLuaEnter);
    // In slot order, not button order: the entry at n - 1 has to be the slot that calls
    // RunSlot(n). For n = 7 that is luaSlots[6], Button25Click, which runs slot 7. With sixteen
    // entries, kLuaSlotCount may not exceed 16.
    const Handler luaSlots[] = {
        &TForm1::Button8Click,  &TForm1::Button9Click,  &TForm1::Button10Click,
        &TForm1::Button11Click, &TForm1::Button12Click, &TForm1::Button13Click,
        &TForm1::Button25Click, &TForm1::Button26Click, &TForm1::Button28Click,
        &TForm1::Button33Click, &TForm1::Button35Click, &TForm1::Button36Click,
        &TForm1::Button38Click, &TForm1::Button39Click, &TForm1::Button40Click,
        &TForm1::Button41Click};
    for (int n = 1; n <= vantrel::lua::kLuaSlotCount; ++n) {
        // SlotButton counts from 1 as RunSlot does, while the array counts from 0, hence the n -
        // 1.
        connect(lua_->SlotButton(n), &QPushButton::clicked, this, luaSlots[n - 1]);
    }
    connect(luaPanel.Button37, &QPushButton::clicked, this, &TForm1::Button37Click);
    connect(luaPanel.Button27, &QPushButton::clicked, this, &TForm1::Button27Click);
    connect(luaPanel.CheckBoxUDP777, &QCheckBox::clicked, this, &TForm1::CheckBoxUDP777Click);
    // Made once on the socket object, so it has to stay the same object for as long as the page
    // listens.
    connect(&lua_->Listener(), &QUdpSocket::readyRead, this, &TForm1::IdUDPServer1UDPRead);
    const Ui::OutputsPageForm& out = outputs_->Controls();
    connect(out.ButtonSqrStart, &QPushButton::clicked, this, &TForm1::ButtonSqrStartClick);
    connect(out.ButtonSqrStop, &QPushButton::clicked, this, &TForm1::ButtonSqrStopClick);
    // Every keystroke typed into a box is a change, as is a chosen item;
    // Enter or leaving the box says the user is done with it.
    for (QComboBox* box : {out.ComboBoxWaveType, out.ComboBoxDacVpp, out.ComboBoxDacOffset,
                           out.ComboBoxSqrFreq, out.ComboBoxDuty, out.ComboBoxSqrCount}) {
        connect(box, &QComboBox::editTextChanged, this, &TForm1::ComboBoxWaveTypeChange);
        // lineEdit() is null for a box that isn't editable, so all six have to be editable in the
        // form. Neither slot is told which box changed.
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, &TForm1::ComboBoxWaveTypeExit);
    }
    // The page supplies the list, so a button added to it is wired without a change here; the
    // shared slot identifies it by sender().
    for (QPushButton* b : outputs_->DcVoltButtons()) {
        connect(b, &QPushButton::clicked, this, &TForm1::ButtonDacVoltClick);
    }
    connect(out.ButtonDACOut, &QPushButton::clicked, this, &TForm1::ButtonDACOutClick);
    for (QPushButton* b : outputs_->DcCurrButtons()) {
        connect(b, &QPushButton::clicked, this, &TForm1::ButtonDacCurrClick);
    }
    connect(out.ButtonDacCurrOut, &QPushButton::clicked, this, &TForm1::ButtonDacCurrOutClick);
    // Only the user's pick counts, so showing a supply value by code doesn't send it as a choice.
    connect(out.ComboBoxTVCC, &QComboBox::activated, this, &TForm1::ComboBoxTVCCSelect);
    connect(out.ButtonSetClock, &QPushButton::clicked, this, &TForm1::ButtonSetClockClick);
    // A second button for the same action; both set the clock.
    connect(out.Button56, &QPushButton::clicked, this, &TForm1::ButtonSetClockClick);

    // From here on, the controls whose values the link needs. PublishLinkSettings ignores the
    // signal's argument and collects everything again, so the order in which several of them
    // change doesn't matter.
    connect(ui->ComboBoxCommPort, &QComboBox::currentIndexChanged, this,
            &TForm1::PublishLinkSettings);
    // Goes through the system page instead of publishing directly; that page was given the
    // publishing callback when it was built.
    connect(ui->EditVantrelIPAddr, &QLineEdit::textChanged, this, &TForm1::EditVantrelIPAddrChange);
    connect(ui->EditScanPort, &QLineEdit::textChanged, this, &TForm1::PublishLinkSettings);
    connect(ui->CheckBoxAutoReadWave, &QCheckBox::toggled, this, &TForm1::PublishLinkSettings);
    // The same box has two receivers, and Qt calls them in the order of connection: the settings
    // are published first, then the rate display learns whether refreshing is on. toggled is sent
    // for changes by code as well, so both follow a box set while loading.
    connect(ui->CheckBoxAutoReadWave, &QCheckBox::toggled, this,
            [this](bool on) { captureRate_->Refreshing(on); });
    // The second connection of this box. The scope page's SampleDepthChanged was connected earlier
    // and so runs first; the snapshot, which the scope page helps to fill, is then taken after it
    // has handled the new depth. Swapping the two could publish the old one.
    connect(ui->ComboBoxSampleSize, &QComboBox::currentIndexChanged, this,
            &TForm1::PublishLinkSettings);
    connect(ui->CheckBoxAutoUpgrade, &QCheckBox::toggled, this, &TForm1::PublishLinkSettings);
}
