#include "pages/outputs_page.h"

#include <QGridLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "link_shared.h"
#include "outputs/clock_write.h"
#include "outputs/dc_outputs.h"
#include "outputs/output_lists.h"
#include "pages/lua_out_box.h"
#include "pages/message_box.h"
#include "registers/register_map.h"
#include "ui_Unitmain.h"
#include "ui_outputs_page.h"

namespace outputs = vantrel::outputs;
namespace reg = vantrel::reg;

namespace {

constexpr int kValueButtonColumns = 8;

// Puts `part` into the empty place the main window keeps for it.
void PlaceInto(QWidget* place, QWidget* part) {
    QLayout* layout = place->layout();
    if (layout == nullptr) {
        layout = new QVBoxLayout(place);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(part);
}

// The value buttons of a DC page, named `prefix`1 to `prefix`31 in order.
std::vector<QPushButton*> AddValueButtons(QWidget* area, const QStringList& captions,
                                          const QString& prefix) {
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions[i], area);
        b->setObjectName(prefix + QString::number(i + 1));
        // As narrow as the caption allows: the style's usual minimum width of
        // a button would make the eight columns wider than the page.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(captions[i]) +
                           2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin));
        grid->addWidget(b, i / kValueButtonColumns, i % kValueButtonColumns);
        buttons.push_back(b);
    }
    return buttons;
}

void Fill(QComboBox* box, const outputs::ChoiceList& list) {
    box->clear();
    box->addItems(list.items);
    box->setCurrentIndex(list.selected);
}

}  // namespace

OutputsPage::OutputsPage(const PageContext<Ui::TForm1>& context, LuaOutBox& luaOut)
    : Page(context), luaOut_(luaOut), parts_(std::make_unique<Ui::OutputsPageForm>()) {
    // The parts are built on a holder of their own and then moved into their
    // places, so the big main form only keeps empty places for them.
    QWidget holder;
    parts_->setupUi(&holder);
    PlaceInto(ui.TabSheetWave, parts_->PanelWave);
    PlaceInto(ui.TabSheetDcVolt, parts_->PanelDcVolt);
    PlaceInto(ui.TabSheetDcCurr, parts_->PanelDcCurr);
    PlaceInto(ui.PlaceTvcc, parts_->PanelTvcc);
    PlaceInto(ui.PlaceClockSystem, parts_->ButtonSetClock);
    PlaceInto(ui.PlaceClockLua, parts_->Button56);

    voltButtons_ = AddValueButtons(parts_->PanelDcVoltButtons, outputs::DcVoltageButtons(),
                                   QStringLiteral("ButtonDacVolt"));
    currButtons_ = AddValueButtons(parts_->PanelDcCurrButtons, outputs::DcCurrentButtons(),
                                   QStringLiteral("ButtonDacCurr"));
    // Shown at start, written only when the user chooses an item.
    Fill(parts_->ComboBoxTVCC, outputs::TvccList());
    const outputs::WaveLists lists = outputs::WaveListsAtStart();
    Fill(parts_->ComboBoxWaveType, lists.waveType);
    Fill(parts_->ComboBoxSqrCount, lists.count);
}

OutputsPage::~OutputsPage() = default;

void OutputsPage::InitWaveLists() {
    const outputs::WaveLists lists = outputs::WaveListsAtStart();
    parts_->LabelDacVpp->setText(lists.amplitudeLabel);
    parts_->LabelDacOff->setText(lists.offsetLabel);
    Fill(parts_->ComboBoxDacVpp, lists.amplitude);
    Fill(parts_->ComboBoxDacOffset, lists.offset);
    Fill(parts_->ComboBoxSqrFreq, lists.frequency);
    Fill(parts_->ComboBoxDuty, lists.duty);
    parts_->ComboBoxSqrCount->setCurrentIndex(lists.count.selected);
}

// ---- Waveform generator ---------------------------------------------------

outputs::GeneratorSettings OutputsPage::WaveSettings() const {
    outputs::GeneratorSettings s;
    // A typed text that names no item selects none (sent as 255).
    s.waveTypeIndex = parts_->ComboBoxWaveType->findText(parts_->ComboBoxWaveType->currentText());
    s.amplitude = parts_->ComboBoxDacVpp->currentText();
    s.offset = parts_->ComboBoxDacOffset->currentText();
    s.frequency = parts_->ComboBoxSqrFreq->currentText();
    s.duty = parts_->ComboBoxDuty->currentText();
    s.count = parts_->ComboBoxSqrCount->currentText();
    return s;
}

bool OutputsPage::SendWave(outputs::GeneratorEvent event) {
    const outputs::GeneratorBlock block = wave_.Handle(event, WaveSettings());
    if (!block.error.isEmpty()) {
        ShowError(block.error);
        return false;
    }
    if (!block.words) {
        return true;
    }
    if (!link_.inbox.SendWriteRegisters(reg::kGeneratorBlock, *block.words)) {
        ShowError(QueueFullMessage(reg::kGeneratorBlock));
        return false;
    }
    wave_.Sent(*block.words);
    parts_->LabelDacState->setProperty("Tag", wave_.IsOn() ? 1 : 0);
    parts_->LabelDacState->setText(wave_.Caption());
    return true;
}

void OutputsPage::StartWaveOutput() {
    SendWave(outputs::GeneratorEvent::Start);
}

void OutputsPage::StopWaveOutput() {
    SendWave(outputs::GeneratorEvent::Stop);
}

void OutputsPage::WaveBoxChanged() {
    boxTextReported_ = false;
    SendWave(outputs::GeneratorEvent::BoxChanged);
}

void OutputsPage::WaveBoxDone() {
    // One Enter in a combo box's edit ends the editing twice, and leaving
    // the box afterwards once more: what the user typed is reported once.
    if (!boxTextReported_) {
        boxTextReported_ = !SendWave(outputs::GeneratorEvent::BoxDone);
    }
}

// ---- DC outputs and TVCC ----------------------------------------------------

void OutputsPage::QueueWrite(const outputs::OutputWrite& write) {
    if (!write.error.isEmpty()) {
        ShowError(write.error);
    } else if (write.write &&
               !link_.inbox.QueueWriteRegister(write.write->reg, write.write->value)) {
        ShowError(QueueFullMessage(write.write->reg));
    }
}

void OutputsPage::DcVoltButtonClicked(const QObject* button) {
    if (const auto* b = qobject_cast<const QPushButton*>(button)) {
        parts_->EditDacInput->setText(b->text());
        DcVoltOut();
    }
}

void OutputsPage::DcVoltOut() {
    QueueWrite(outputs::DcVoltageWrite(parts_->EditDacInput->text()));
}

void OutputsPage::DcCurrButtonClicked(const QObject* button) {
    if (const auto* b = qobject_cast<const QPushButton*>(button)) {
        parts_->EditDacCurr->setText(b->text());
        DcCurrOut();
    }
}

void OutputsPage::DcCurrOut() {
    QueueWrite(outputs::DcCurrentWrite(parts_->EditDacCurr->text()));
}

void OutputsPage::TvccSelected() {
    QueueWrite(outputs::TvccWrite(parts_->ComboBoxTVCC->currentText()));
}

// ---- Clock --------------------------------------------------------------------

void OutputsPage::SetClock() {
    const outputs::ClockWords words = outputs::ClockWordsFor(localClock_());
    // The write carries its own report of the acknowledgement.
    if (!link_.inbox.QueueWriteRegisters(reg::kClock, words, true)) {
        ShowError(QueueFullMessage(reg::kClock));
        return;
    }
    luaOut_.AddLine(tr("同步时钟"));
}

void OutputsPage::ShowError(const QString& text) {
    OpenMessageBox(window_, QMessageBox::Critical, QStringLiteral("OutputErrorBox"), text);
}
