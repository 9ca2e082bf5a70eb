// The meter history window ("仪表历史", from the menu "查看"): the eight meters
// over time from the history the window keeps (the last hour whole, older
// readings as means of their minute), the meters to draw picked by their
// boxes, and an export of the whole history as CSV.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDateTime>

#include "pages/page.h"
#include "readings/meter_history.h"

class QAction;
class QCheckBox;
class QCustomPlot;
class QFileDialog;
class QTimer;
class QWidget;

namespace Ui {
class TForm1;
}
namespace vantrel::settings {
struct AppIni;
}

class MeterHistoryWindow final : public Page<Ui::TForm1> {
    Q_DECLARE_TR_FUNCTIONS(MeterHistoryWindow)

  public:
    explicit MeterHistoryWindow(const PageContext<Ui::TForm1>& context);
    ~MeterHistoryWindow() override;

    // The menu item that opens the window, for the main window to wire.
    QAction* MenuAction() const { return action_; }
    // Opens the window (or raises it) and draws the history.
    void Show();
    // "导出CSV": asks for a file; ExportTo writes it (false, with a message
    // box "HistoryMessageBox", when it cannot).
    void Export();
    bool ExportTo(const QString& path);

    // The meters drawn, by their column names, in Main/HistoryMeters.
    void Load(const vantrel::settings::AppIni& ini);
    void Store(vantrel::settings::AppIni& ini) const;

    // Where the readings' time comes from (the PC's clock unless replaced).
    void SetClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    const vantrel::readings::MeterHistory& History() const { return history_; }
    // Draws what came since the last drawing; the window's timer calls it.
    void Redraw();

    void Report(const vantrel::LinkReport& report) override;

  private:
    // The reports it shows.
    void GpioMeterBlock(const vantrel::readings::GpioMeterBlock& block);

    void Rebuild();

    vantrel::readings::MeterHistory history_;
    std::function<QDateTime()> now_;
    QAction* action_ = nullptr;
    std::unique_ptr<QWidget> historyWindow_;
    QCustomPlot* chart_ = nullptr;
    std::array<QCheckBox*, vantrel::reg::kMeterCount> boxes_{};
    QFileDialog* dialog_ = nullptr;
    QTimer* timer_ = nullptr;
    std::uint64_t drawnMeans_ = ~std::uint64_t{0};
    std::int64_t drawnUntil_ = 0;  // msecs of the last reading drawn
};
