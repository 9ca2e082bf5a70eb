/*
 * Runs a plan over one unit after another on a worker thread, while the main thread keeps the
 * board and the widgets. Start needs a loaded plan, an opened database and a unit source, and
 * gives RunLine its own copies of the plan, the URL and the run context. RunLine reaches the page
 * through Post, whose closures run on the main thread in the order posted, updating board_ before
 * the Show methods redraw from it. running_ stays true from Start until LineEnded, and while it is
 * true no plan or database can be opened.
 */
#include "pages/station_page.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QScrollArea>
#include <QTableWidget>
#include <chrono>
#include <set>

#include "pages/ui_station_page.h"
#include "station/record_store_open.h"
#include "station/report.h"
#include "station/sql_store.h"
#include "station/store_url.h"
#include "ui_Unitmain.h"

namespace {

using namespace vantrel::station;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// There is no default case, so a compiler can warn of a state left out; a value outside the list
// gives an empty text.
QString StateText(StepState state) {
    switch (state) {
        case StepState::Waiting:
            return QCoreApplication::translate("StationPage", "等待");
        case StepState::Running:
            return QCoreApplication::translate("StationPage", "进行中");
        case StepState::Pass:
            return QCoreApplication::translate("StationPage", "通过");
        case StepState::Fail:
            return QCoreApplication::translate("StationPage", "失败");
        case StepState::Skipped:
            return QCoreApplication::translate("StationPage", "跳过");
        case StepState::Interrupted:
            return QCoreApplication::translate("StationPage", "中断");
    }
    return {};
}

// Whatever is neither Pass nor Interrupted reads FAIL.
QString ResultText(Outcome outcome) {
    return outcome == Outcome::Pass          ? QStringLiteral("PASS")
           : outcome == Outcome::Interrupted ? QCoreApplication::translate("StationPage", "中断")
                                             : QStringLiteral("FAIL");
}

// The row must exist already, so callers set the row count first. A cell has no item until one is
// set; later calls reuse that item and change its text.
void FillRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* cell = table->item(row, c);
        if (cell == nullptr) {
            cell = new QTableWidgetItem;
            table->setItem(row, c, cell);
        }
        cell->setText(cells[c]);
    }
}

// Follows the runner on its thread and hands each report to the main thread.
class PostingListener final : public RunListener {
  public:
    // Both callbacks run on the runner's thread, so they must post their work and not touch
    // widgets themselves.
    PostingListener(std::function<void(int)> started, std::function<void(const StepRecord&)> ended)
        : started_(std::move(started)), ended_(std::move(ended)) {}
    void StepStarted(const PlanStep&, int index) override { started_(index); }
    void StepEnded(const StepRecord& record) override { ended_(record); }

  private:
    std::function<void(int)> started_;
    std::function<void(const StepRecord&)> ended_;
};

}  // namespace

StationPage::StationPage(const PageContext<Ui::TForm1>& context)
    : Page(context),
      controls_(std::make_unique<Ui::StationPageForm>()),
      mainThread_(std::make_unique<QObject>()) {
    // Like the other pages, it scrolls in a window too small for it.
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("ScrollBoxStation"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* panel = new QWidget;
    controls_->setupUi(panel);
    // QScrollArea wants the panel's layout in place before setWidget, hence setupUi first. The
    // area owns the panel afterwards.
    area->setWidget(panel);
    ui.PageControl1->addTab(area, tr("生产"));
    controls_->TableSteps->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    controls_->TableUnits->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    controls_->TableSteps->horizontalHeader()->setStretchLastSection(true);
    controls_->TableUnits->horizontalHeader()->setStretchLastSection(true);
    UpdateButtons();
}

// The loop in RunLine checks stop_ between units, and StopWaiting is for a Next that is still
// waiting for one. The join is required: destroying a joinable std::thread terminates the program.
StationPage::~StationPage() {
    stop_ = true;
    if (source_ != nullptr) {
        source_->StopWaiting();
    }
    if (line_.joinable()) {
        line_.join();
    }
}

// The page keeps a bare pointer and does not own the source, which must outlive a running line
// because the worker calls Next on it.
void StationPage::SetUnitSource(UnitSource* source) {
    source_ = source;
    UpdateButtons();
}

void StationPage::OpenPlan() {
    // The window's one open dialog, which keeps the folder chosen last; the
    // page that makes it first names it.
    auto* dialog = window_.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
    if (dialog == nullptr) {
        dialog = new QFileDialog(&window_);
        dialog->setObjectName(QStringLiteral("OpenDialog1"));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    }
    // Mode and filter are set on every call, since a dialog found by name may still carry those of
    // its last use.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(tr("方案 (*.toml)"));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return;
    }
    LoadPlan(dialog->selectedFiles().constFirst());
}

void StationPage::LoadPlan(const QString& path) {
    if (running_) {
        return;
    }
    LoadedPlan loaded = vantrel::station::LoadPlan(path.toStdString());
    // A plan that fails to load leaves the previous plan, its steps and the database as they were.
    if (!loaded.plan) {
        controls_->LabelState->setText(Q(loaded.error.Text()));
        return;
    }
    plan_ = std::move(*loaded.plan);
    controls_->EditPlanFile->setText(path);
    board_.SetPlan(*plan_);
    ShowSteps();
    ShowVerdict();
    controls_->LabelState->setText(tr("方案已打开：%1 步").arg(plan_->steps.size()));
    // ParseStoreUrl is given the plan's path as well, so a new plan means parsing the URL again.
    OpenDatabase();
}

// Opens the store to prove that it works and to read today's runs. This store lives only within
// the try block; RunLine opens its own from dbUrl_.
void StationPage::OpenDatabase() {
    if (running_) {
        return;
    }
    const std::string url = controls_->EditDbUrl->text().trimmed().toStdString();
    std::string error;
    const auto parsed = ParseStoreUrl(url, plan_ ? plan_->path : std::string(), &error);
    try {
        if (!parsed) {
            // Thrown so that a bad URL takes the same way out as a store that will not open: both
            // clear EditDbInUse, and an empty EditDbInUse keeps Start from running.
            throw StoreError(error);
        }
        SqlStore store(*parsed);
        // Today's units (UTC), as the yield report counts days.
        const std::int64_t today =
            QDateTime::currentDateTimeUtc().date().startOfDay(Qt::UTC).toMSecsSinceEpoch();
        // At 01:30 in a zone eight hours ahead of UTC it is still 17:30 UTC on the day before, so
        // the runs since that earlier day's midnight are read.
        board_.SetHistory(store.ReadRuns({today, {}}));
        dbUrl_ = url;
        controls_->EditDbInUse->setText(Q(parsed->Describe()));
        controls_->LabelState->setText(tr("数据库已连接"));
    } catch (const StoreError& e) {
        controls_->EditDbInUse->clear();
        dbUrl_.clear();
        controls_->LabelState->setText(tr("数据库打不开：%1").arg(Q(e.what())));
    }
    ShowUnits();
    UpdateButtons();
}

void StationPage::Start() {
    if (running_ || !plan_ || source_ == nullptr || controls_->EditDbInUse->text().isEmpty()) {
        return;
    }
    // The plan's exchanges share the window's link: a running capture would
    // take their answers' turns, and a capture started meanwhile would be
    // refused, so neither runs beside the other.
    if (ui.CheckBoxAutoReadWave->isChecked()) {
        controls_->LabelState->setText(tr("正在自动刷新波形：请先关闭自动刷新再开始生产"));
        return;
    }
    // A thread that has finished stays joinable until it is joined, and assigning to a joinable
    // std::thread terminates the program.
    if (line_.joinable()) {
        line_.join();
    }
    RunContext context;
    context.station = controls_->EditStation->text().trimmed().toStdString();
    context.operatorName = controls_->EditOperator->text().trimmed().toStdString();
    // Cleared before the thread starts; left over from an earlier Stop, it would end the new loop
    // before its first unit.
    stop_ = false;
    running_ = true;
    controls_->LabelState->setText(tr("等待单元…"));
    UpdateButtons();
    // std::thread copies its arguments, so the worker does not share plan_ or dbUrl_ with the main
    // thread.
    line_ = std::thread(&StationPage::RunLine, this, *plan_, dbUrl_, context);
}

// Asks the line to end but does not wait for it: running_ and the buttons change only when
// LineEnded runs.
void StationPage::Stop() {
    stop_ = true;
    if (source_ != nullptr) {
        source_->StopWaiting();
    }
    if (running_) {
        controls_->LabelState->setText(tr("正在停止"));
    }
}

void StationPage::SerialEntered() {
    QLineEdit* edit = controls_->EditStationSerial;
    // With no question pending, Enter does nothing and the typed text stays.
    if (!serialAnswer_) {
        return;
    }
    const std::string serial = SerialFromLine(edit->text().toStdString());
    edit->clear();
    // The question stays pending after an empty line, so the operator can simply scan again.
    if (serial.empty()) {
        // Said in the field itself, where the operator looks.
        edit->setPlaceholderText(tr("序列号为空：请扫描或输入序列号后按回车"));
        return;
    }
    const auto answer = std::move(serialAnswer_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly. This comes
    // before the call, so one question gets at most one answer.
    serialAnswer_ = {};
    ShowSerialPrompt(false);
    answer(serial);
}

void StationPage::SetListenerOpener(std::function<QString()> open) {
    openListener_ = std::move(open);
}

// The question goes through Post, so it can be asked from the worker's side, while the answer is
// called on the main thread by SerialEntered. A second Ask replaces a pending one.
void StationPage::Ask(std::function<void(const std::string&)> answer) {
    Post([this, answer = std::move(answer)] {
        serialAnswer_ = answer;
        ShowSerialPrompt(true);
    });
}

void StationPage::Withdraw() {
    Post([this] {
        serialAnswer_ = {};
        ShowSerialPrompt(false);
    });
}

// The opener runs on the main thread, and so does opened, which receives the opener's text or a
// fixed message when no opener was set.
void StationPage::Open(std::function<void(const std::string&)> opened) {
    Post([this, opened = std::move(opened)] {
        opened(openListener_ ? openListener_().toStdString()
                             : tr("此窗口无 Lua 输出监听").toStdString());
    });
}

void StationPage::ShowSerialPrompt(bool asking) {
    QLineEdit* edit = controls_->EditStationSerial;
    edit->setEnabled(asking);
    // Also replaces the notice that SerialEntered leaves here after an empty line.
    edit->setPlaceholderText(tr("扫描或输入序列号后按回车"));
    // Highlighted while the unit waits for it, so that the operator sees
    // where the scanner types.
    edit->setStyleSheet(asking ? QStringLiteral("background: #fff59d;") : QString());
    if (asking) {
        controls_->LabelState->setText(tr("请扫描或输入序列号"));
        // The scanner types into whatever has the keyboard: the window is
        // brought forward with the field.
        edit->activateWindow();
        edit->setFocus(Qt::OtherFocusReason);
    }
}

void StationPage::RunLine(Plan plan, std::string url, RunContext context) {
    // The store is opened and closed on this thread: a Qt SQL connection
    // belongs to the thread that made it.
    std::string error;
    std::unique_ptr<RecordStore> store = OpenRecordStore(url, plan.path, &error);
    if (!store) {
        // LineEnded is posted on this path too; without it running_ would stay true and the page
        // could not start again.
        Post([this, why = Q(error)] { LineEnded(tr("数据库打不开：%1").arg(why)); });
        return;
    }
    PostingListener listener(
        [this](int index) {
            Post([this, index] {
                board_.StepStarted(index);
                ShowSteps();
            });
        },
        [this](const StepRecord& record) {
            // The record is copied into the closure, because the reference need not be valid any
            // more when the main thread gets to it.
            Post([this, record] {
                board_.StepEnded(record);
                ShowSteps();
            });
        });
    Runner runner(plan, *store, context, stop_);
    // Holds the CPU ids met since this Start, so a unit tested in an earlier run of the line
    // counts as new here.
    std::set<std::string> seen;
    const auto started = std::chrono::steady_clock::now();
    while (!stop_) {
        Unit* unit = source_->Next(stop_);
        // No unit means the line is over, in the same way as stop_.
        if (unit == nullptr) {
            break;
        }
        Post([this] {
            board_.UnitStarted();
            controls_->LabelState->setText(tr("测试中"));
            ShowSteps();
            ShowVerdict();
        });
        const UnitResult result = runner.Run(*unit, &listener);
        // insert reports false in second when the id was already there: the first run of an id
        // gives seenBefore false, a repeat gives true.
        const bool seenBefore = !seen.insert(result.header.cpuId).second;
        // Counted from the start of the line, so the time spent waiting for units is included.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        Post([this, result, seenBefore, seconds] {
            board_.UnitEnded(result, seenBefore);
            board_.SetLineSeconds(seconds);
            controls_->LabelState->setText(result.refused ? Q(result.message) : tr("等待单元…"));
            ShowSteps();
            ShowVerdict();
            ShowUnits();
            ShowCounts();
        });
    }
    // The store is closed before LineEnded is posted, so it is gone by the time the page allows
    // another run or another database.
    store.reset();
    Post([this] { LineEnded(tr("已停止")); });
}

// Callable from any thread. The closure is queued under the lock first, so the call queued after
// it finds it there.
void StationPage::Post(std::function<void()> work) {
    {
        const std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(work));
    }
    QMetaObject::invokeMethod(
        mainThread_.get(), [this] { RunPosted(); }, Qt::QueuedConnection);
}

// Empties the whole queue in one go: after three quick posts the first call runs all three, and
// the other two find nothing and return.
void StationPage::RunPosted() {
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard lock(postedMutex_);
            if (posted_.empty()) {
                return;
            }
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        // Run outside the lock, so the work may itself call Post and the worker is not held up
        // meanwhile.
        work();
    }
}

void StationPage::LineEnded(const QString& why) {
    running_ = false;
    // Posting LineEnded is the last thing RunLine does, so this join waits briefly at most.
    if (line_.joinable()) {
        line_.join();
    }
    controls_->LabelState->setText(why);
    UpdateButtons();
}

void StationPage::ShowSteps() {
    QTableWidget* t = controls_->TableSteps;
    const auto& steps = board_.Steps();
    // Shrinking the table removes the surplus rows with their items, so nothing of a longer plan
    // remains.
    t->setRowCount(static_cast<int>(steps.size()));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const BoardStep& s = steps[i];
        FillRow(t, static_cast<int>(i), {Q(s.name), Q(s.kind), StateText(s.state), Q(s.message)});
    }
    controls_->EditUnit->setText(Q(board_.CurrentCpuId()));
}

// With no verdict yet the label shows a dash without colour. Only Pass is green; an interrupted
// unit is red like a failed one, though its text differs.
void StationPage::ShowVerdict() {
    const auto verdict = board_.Verdict();
    QLabel* label = controls_->LabelVerdict;
    label->setText(verdict ? ResultText(*verdict) : QStringLiteral("—"));
    label->setStyleSheet(!verdict ? QString()
                         : *verdict == Outcome::Pass
                             ? QStringLiteral("background: #2e7d32; color: white;")
                             : QStringLiteral("background: #c62828; color: white;"));
}

void StationPage::ShowUnits() {
    QTableWidget* t = controls_->TableUnits;
    const auto& units = board_.LastUnits();
    t->setRowCount(static_cast<int>(units.size()));
    for (std::size_t i = 0; i < units.size(); ++i) {
        const BoardUnit& u = units[i];
        FillRow(t, static_cast<int>(i),
                {UtcText(u.startedMs), Q(u.cpuId), Q(u.serial), ResultText(u.result)});
    }
}

// The hourly rate is shown without decimals, and as a dash until a unit has been counted.
void StationPage::ShowCounts() {
    const LineSummary& s = board_.Summary();
    controls_->LabelCounts->setText(
        tr("单元：%1  通过：%2  一次通过率：%3  每小时：%4")
            .arg(QString::number(s.units), QString::number(s.passed),
                 YieldPercent(s.passedFirstTime, s.units),
                 s.units > 0 ? QString::number(s.UnitsPerHour(), 'f', 0) : QStringLiteral("-")));
}

void StationPage::UpdateButtons() {
    // The same conditions that Start checks, so whatever changes one of them must call this
    // method.
    controls_->ButtonStart->setEnabled(!running_ && plan_ && source_ != nullptr &&
                                       !controls_->EditDbInUse->text().isEmpty());
    controls_->ButtonStop->setEnabled(running_);
    controls_->ButtonOpenPlan->setEnabled(!running_);
    controls_->ButtonOpenDb->setEnabled(!running_);
    // Disabling the box stops the operator only: StationCapture can still switch it with
    // setChecked during a run.
    ui.CheckBoxAutoReadWave->setEnabled(!running_);
}
