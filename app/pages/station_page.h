// The page "生产": a production station in the window. It runs a plan with
// the same runner as `vantrel-cli station run`, on a thread of its own so the
// window stays live, and shows the current unit and its steps as they go, a
// large PASS or FAIL, the last units, the line's counters and the database
// the records go to. What it shows is kept by a StationBoard; this page
// binds it to the controls. It is also where the operator gives a unit's
// serial number (EditStationSerial, typed or scanned, then Enter) and how a
// plan's Lua step gets the window's listener opened.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "pages/page.h"
#include "station/lua_output.h"
#include "station/plan.h"
#include "station/serial_prompt.h"
#include "station/station_board.h"
#include "station/unit_source.h"

class QObject;

namespace Ui {
class TForm1;
class StationPageForm;
}  // namespace Ui

class StationPage final : public Page<Ui::TForm1>,
                          public vantrel::station::SerialPrompt,
                          public vantrel::station::LuaListener {
    Q_DECLARE_TR_FUNCTIONS(StationPage)

  public:
    explicit StationPage(const PageContext<Ui::TForm1>& context);
    ~StationPage() override;

    // Where the units come from; without one the page shows the records
    // but runs nothing. Set it while no line runs; it must outlive the page.
    void SetUnitSource(vantrel::station::UnitSource* source);

    // ButtonOpenPlan "打开方案": the open dialog, then LoadPlan.
    void OpenPlan();
    void LoadPlan(const QString& path);
    // ButtonOpenDb "连接": the database in EditDbUrl (empty: station.sqlite
    // beside the plan), its last runs in the table.
    void OpenDatabase();
    // ButtonStart "开始": units one after another until "停止".
    void Start();
    // ButtonStop "停止": ends the current step's wait at once; the run is
    // recorded as interrupted.
    void Stop();
    // EditStationSerial's Enter: the number asked for, unless empty.
    void SerialEntered();

    // How the Lua page's listener is opened, on the main thread: an empty
    // text when it listens, its failure message otherwise.
    void SetListenerOpener(std::function<QString()> open);

    void Ask(std::function<void(const std::string&)> answer) override;
    void Withdraw() override;
    void Open(std::function<void(const std::string&)> opened) override;

    Ui::StationPageForm& Controls() { return *controls_; }

  private:
    void RunLine(vantrel::station::Plan plan, std::string url,
                 vantrel::station::RunContext context);
    // Runs `work` on the main thread, unless the page is gone by then.
    void Post(std::function<void()> work);
    // Main thread: runs what Post has queued, in order.
    void RunPosted();
    void LineEnded(const QString& why);
    void ShowSteps();
    void ShowVerdict();
    void ShowUnits();
    void ShowCounts();
    void UpdateButtons();
    void ShowSerialPrompt(bool asking);

    std::unique_ptr<Ui::StationPageForm> controls_;
    std::unique_ptr<QObject> mainThread_;  // the context of what Post queues
    // The work itself goes through this queue, not through Qt's event: its
    // lock is one the thread checker sees, Qt's is not.
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    std::optional<vantrel::station::Plan> plan_;
    std::string dbUrl_;
    vantrel::station::StationBoard board_;
    vantrel::station::UnitSource* source_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread line_;
    bool running_ = false;
    std::function<void(const std::string&)> serialAnswer_;  // while a number is asked for
    std::function<QString()> openListener_;
};
