/*
 * Collects the meter readings the link reports and draws them as one graph per meter. Report only
 * adds to history_; drawing is left to a timer that runs while the window is open. Each tick calls
 * Redraw, which appends the new readings or, when the means have changed, has Rebuild replace all
 * graphs. drawnMeans_ and drawnUntil_ record how far the chart has followed the history, so both
 * drawing paths must keep them up to date. Graph, check box, caption and log column of a meter
 * share one index.
 */
#include "pages/meter_history_window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "pages/message_box.h"
#include "readings/meter_log.h"
#include "settings/app_ini.h"
#include "ui_Unitmain.h"

namespace readings = vantrel::readings;
namespace reg = vantrel::reg;

namespace {

// Drawn at most this often: a reading comes with every capture.
constexpr int kRedrawMs = 1000;
const QColor kColours[reg::kMeterCount] = {
    QColor(1, 234, 248),  QColor(254, 252, 5),   QColor(255, 120, 80),  QColor(120, 255, 120),
    QColor(255, 80, 200), QColor(160, 160, 255), QColor(255, 200, 120), QColor(230, 230, 230)};

// The meter's column in the log and in app.ini.
QString Column(int meter) {
    // The log's header has one column ahead of the meters, so meter 0 is at(1).
    return QString::fromLatin1(readings::MeterLogColumns().split(',').at(meter + 1));
}

// What the user reads: the meter panel's captions, with the log's units.
const char* const kCaptions[reg::kMeterCount] = {
    QT_TRANSLATE_NOOP("MeterHistoryWindow", "CH1电压 (V)"),
    QT_TRANSLATE_NOOP("MeterHistoryWindow", "CH2电压 (V)"),
    QT_TRANSLATE_NOOP("MeterHistoryWindow", "负载电压 (V)"),
    QT_TRANSLATE_NOOP("MeterHistoryWindow", "负载电流 (mA)"),
    QT_TRANSLATE_NOOP("MeterHistoryWindow", "TVCC电压 (V)"),
    QT_TRANSLATE_NOOP("MeterHistoryWindow", "TVCC电流 (mA)"),
    QT_TRANSLATE_NOOP("MeterHistoryWindow", "NTC电阻 (kΩ)"),
    QT_TRANSLATE_NOOP("MeterHistoryWindow", "NTC温度 (°C)")};

QString Caption(int meter) {
    // The table only marks its texts for translation; the lookup happens here.
    return MeterHistoryWindow::tr(kCaptions[meter]);
}

}  // namespace

MeterHistoryWindow::MeterHistoryWindow(const PageContext<Ui::TForm1>& context)
    : Page(context), now_([] { return QDateTime::currentDateTimeUtc(); }) {
    // The cast is unchecked: this page must be given a QMainWindow.
    auto& main = static_cast<QMainWindow&>(window_);
    // Between "文件" and "帮助".
    auto* view = new QMenu(tr("查看"), main.menuBar());
    main.menuBar()->insertMenu(ui.N8->menuAction(), view);
    view->setObjectName(QStringLiteral("MenuView"));
    action_ = view->addAction(tr("仪表历史"));
    action_->setObjectName(QStringLiteral("ActionMeterHistory"));

    // Qt::Window makes it a window of its own although it has a parent. Chart, boxes, dialog and
    // timer are its children and go with it when the page is destroyed, which also ends the
    // connections below that capture this page.
    historyWindow_ = std::make_unique<QWidget>(&window_, Qt::Window);
    historyWindow_->setObjectName(QStringLiteral("MeterHistoryWindow"));
    historyWindow_->setWindowTitle(tr("仪表历史"));
    historyWindow_->resize(900, 520);
    auto* layout = new QVBoxLayout(historyWindow_.get());
    chart_ = new QCustomPlot(historyWindow_.get());
    chart_->setObjectName(QStringLiteral("ChartMeterHistory"));
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss\nMM-dd"));
    chart_->xAxis->setTicker(ticker);
    chart_->legend->setVisible(true);
    chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    chart_->axisRect()->setRangeDrag(Qt::Horizontal);
    // The value axis takes neither drag nor wheel; rescaleAxes fits it to the graphs shown.
    chart_->axisRect()->setRangeZoom(Qt::Horizontal);
    layout->addWidget(chart_, 1);

    auto* row = new QHBoxLayout;
    for (int i = 0; i < reg::kMeterCount; ++i) {
        QCPGraph* g = chart_->addGraph();
        g->setName(Caption(i));
        g->setPen(QPen(kColours[i]));
        auto* box = new QCheckBox(Caption(i), historyWindow_.get());
        box->setObjectName(QStringLiteral("CheckBoxHistory%1").arg(i));
        // Matches the unticked box: setChecked(false) on such a box emits no toggled, so the
        // handler would not hide the graph at start. addGraph has also put it into the legend.
        g->setVisible(false);
        g->removeFromLegend();
        // A hidden graph still receives its data, so ticking its box needs no Rebuild.
        QObject::connect(box, &QCheckBox::toggled, chart_, [this, g](bool on) {
            g->setVisible(on);
            if (on) {
                g->addToLegend();
            } else {
                g->removeFromLegend();
            }
            // With true, only visible graphs count, so a hidden meter with large values does not
            // flatten the others.
            chart_->rescaleAxes(true);
            // Queued replots are merged: when Load ticks several boxes, the chart is drawn once.
            chart_->replot(QCustomPlot::rpQueuedReplot);
        });
        boxes_[static_cast<std::size_t>(i)] = box;
        row->addWidget(box);
    }
    row->addStretch();
    auto* exportButton = new QPushButton(tr("导出CSV"), historyWindow_.get());
    exportButton->setObjectName(QStringLiteral("ButtonHistoryExport"));
    QObject::connect(exportButton, &QPushButton::clicked, chart_, [this] { Export(); });
    row->addWidget(exportButton);
    layout->addLayout(row);

    dialog_ = new QFileDialog(historyWindow_.get());
    dialog_->setObjectName(QStringLiteral("HistoryDialog"));
    dialog_->setOption(QFileDialog::DontUseNativeDialog);
    dialog_->setAcceptMode(QFileDialog::AcceptSave);
    dialog_->setDefaultSuffix(QStringLiteral("csv"));
    dialog_->setNameFilter(tr("仪表记录 (*.csv)"));

    timer_ = new QTimer(historyWindow_.get());
    timer_->setInterval(kRedrawMs);
    QObject::connect(timer_, &QTimer::timeout, chart_, [this] { Redraw(); });
}

MeterHistoryWindow::~MeterHistoryWindow() = default;

void MeterHistoryWindow::Show() {
    // Nothing is drawn while the window is closed, so the graphs may lag behind the history by any
    // amount.
    Rebuild();
    historyWindow_->show();
    historyWindow_->raise();
    timer_->start();
}

void MeterHistoryWindow::Export() {
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty()) {
        return;
    }
    // The CSV is built only now, so it includes readings added while the dialog was open.
    ExportTo(dialog_->selectedFiles().constFirst());
}

bool MeterHistoryWindow::ExportTo(const QString& path) {
    const QByteArray csv = history_.Csv();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // export leaves an earlier file as it was. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        OpenMessageBox(*historyWindow_, QMessageBox::Warning, QStringLiteral("HistoryMessageBox"),
                       tr("无法保存 %1：%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

void MeterHistoryWindow::Load(const vantrel::settings::AppIni& ini) {
    // Typed by hand, the list may have blanks after its commas.
    QStringList shown;
    for (const QString& name : ini.historyMeters.split(QLatin1Char(','))) {
        shown << name.trimmed();
    }
    for (int i = 0; i < reg::kMeterCount; ++i) {
        // A box that changes runs its toggled handler, which shows or hides the graph. Names that
        // match no column are ignored and are gone after the next Store.
        boxes_[static_cast<std::size_t>(i)]->setChecked(shown.contains(Column(i)));
    }
}

void MeterHistoryWindow::Store(vantrel::settings::AppIni& ini) const {
    QStringList shown;
    for (int i = 0; i < reg::kMeterCount; ++i) {
        if (boxes_[static_cast<std::size_t>(i)]->isChecked()) {
            shown << Column(i);
        }
    }
    // Names stand in meter order; with no box ticked the entry is empty.
    ini.historyMeters = shown.join(QLatin1Char(','));
}

void MeterHistoryWindow::GpioMeterBlock(const readings::GpioMeterBlock& block) {
    // Stamped on arrival, and kept even if the window was never opened.
    history_.Add(now_().toMSecsSinceEpoch(), block.meters);
}

void MeterHistoryWindow::Redraw() {
    // Closing only hides the window; the next tick notices it and stops the timer until Show
    // starts it again.
    if (!historyWindow_->isVisible()) {
        timer_->stop();
        return;
    }
    // Appending cannot take back points already drawn, so changed means require whole new graphs.
    if (history_.MeansVersion() != drawnMeans_) {
        Rebuild();
        return;
    }
    // Only the readings since the last drawing are added.
    bool added = false;
    for (const readings::MeterPoint& p : history_.Recent()) {
        // With drawnUntil_ at 5000, readings at 4000 and 5000 are skipped and one at 6000 is
        // added, which moves drawnUntil_ to 6000.
        if (p.msecs <= drawnUntil_) {
            continue;
        }
        for (int i = 0; i < reg::kMeterCount; ++i) {
            // The date ticker counts in seconds, with fractions: 1500 ms becomes 1.5.
            chart_->graph(i)->addData(static_cast<double>(p.msecs) / 1000.0,
                                      p.meters[static_cast<std::size_t>(i)]);
        }
        drawnUntil_ = p.msecs;
        added = true;
    }
    if (added) {
        chart_->rescaleAxes(true);
        chart_->replot(QCustomPlot::rpQueuedReplot);
    }
}

void MeterHistoryWindow::Rebuild() {
    QVector<double> keys;
    std::array<QVector<double>, reg::kMeterCount> values;
    const auto add = [&](const readings::MeterPoint& p) {
        keys.push_back(static_cast<double>(p.msecs) / 1000.0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i].push_back(p.meters[i]);
        }
    };
    for (const readings::MeterPoint& p : history_.Means()) {
        add(p);
    }
    // The mean still being formed goes between the finished means and the single readings, to keep
    // the keys in time order.
    if (const auto open = history_.OpenMean()) {
        add(*open);
    }
    for (const readings::MeterPoint& p : history_.Recent()) {
        add(p);
    }
    for (int i = 0; i < reg::kMeterCount; ++i) {
        // The true promises that the keys are already ascending, so QCustomPlot does not sort
        // them; the order of the three steps above must hold.
        chart_->graph(i)->setData(keys, values[static_cast<std::size_t>(i)], true);
    }
    drawnMeans_ = history_.MeansVersion();
    // Redraw continues from here; with no recent readings, 0 lets the next one through.
    drawnUntil_ = history_.Recent().empty() ? 0 : history_.Recent().back().msecs;
    chart_->rescaleAxes(true);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void MeterHistoryWindow::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(
        report, [this](const vantrel::report::GpioMeterBlock& r) { GpioMeterBlock(r.block); });
}
