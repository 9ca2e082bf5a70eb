// The oscilloscope's views beside the time chart: the chart becomes the first
// tab of "ChartViews", followed by the spectrum, the XY view and the
// measurement panel; persistence is switched on in the chart's button row.
// Every capture shown is measured; the spectrum and the XY view are worked
// out only while their tab is open.
#pragma once

#include <memory>
#include <span>

#include <QCoreApplication>

class QButtonGroup;
class QTabWidget;
class QWidget;
class ScopeMeasurePanel;
class ScopePersistence;
class ScopeSpectrumView;
class ScopeXyView;

namespace Ui {
class TForm1;
}
namespace vantrel::settings {
struct AppIni;
}

class ScopeViews {
    Q_DECLARE_TR_FUNCTIONS(ScopeViews)

  public:
    ScopeViews(Ui::TForm1& ui, QButtonGroup& ch1Gain, QButtonGroup& ch2Gain);
    ~ScopeViews();
    ScopeViews(const ScopeViews&) = delete;
    ScopeViews& operator=(const ScopeViews&) = delete;

    void Load(const vantrel::settings::AppIni& ini);
    void Store(vantrel::settings::AppIni& ini) const;

    // A capture on its way to the chart; the samples are read during the
    // call only.
    void CaptureShown(std::span<const float> ch1, std::span<const float> ch2, int rateHz);

  private:
    Ui::TForm1& ui;
    QTabWidget* tabs_ = nullptr;
    std::unique_ptr<ScopeSpectrumView> spectrum_;
    std::unique_ptr<ScopeXyView> xy_;
    std::unique_ptr<ScopeMeasurePanel> measure_;
    std::unique_ptr<ScopePersistence> persistence_;
    QWidget* spectrumTab_ = nullptr;
    QWidget* xyTab_ = nullptr;
};
