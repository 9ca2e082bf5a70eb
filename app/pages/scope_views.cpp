/*
 * Puts a tab widget in the time chart's place and passes each shown capture to the views that need
 * it. The constructor creates a page, then the view that builds itself in it, and CaptureShown
 * later compares the open tab with the stored page pointers. The measurement panel and the
 * persistence take every capture, so what they gather does not depend on the open tab. A changed
 * capture setting resets the statistics.
 */
#include "pages/scope_views.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QSpinBox>
#include <QTabWidget>

#include <qcustomplot.h>

#include "pages/scope_measure_panel.h"
#include "pages/scope_persistence.h"
#include "pages/scope_spectrum_view.h"
#include "pages/scope_xy_view.h"
#include "settings/app_ini.h"
#include "ui_Unitmain.h"

namespace {

// Both count captures: the spin box starts at 8 and accepts 2 to 32.
constexpr int kPersistenceDefault = 8;
constexpr int kPersistenceMost = 32;

// The page has no parent until addTab gives it to the tab widget, which owns it from then on.
QWidget* NewTab(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, caption);
    return page;
}

}  // namespace

ScopeViews::ScopeViews(Ui::TForm1& form, QButtonGroup& ch1Gain, QButtonGroup& ch2Gain) : ui(form) {
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("ChartViews"));
    tabs_->setDocumentMode(true);
    // The layout hands back the chart's old item, which is ours to delete.
    delete ui.layout2->replaceWidget(ui.Chart1, tabs_);
    // replaceWidget took the chart out of the layout but did not delete it, so the same object
    // becomes the first tab.
    tabs_->addTab(ui.Chart1, tr("波形"));
    spectrumTab_ = NewTab(tabs_, "TabSpectrum", tr("频谱"));
    spectrum_ = std::make_unique<ScopeSpectrumView>(*spectrumTab_);
    xyTab_ = NewTab(tabs_, "TabXY", QStringLiteral("XY"));
    xy_ = std::make_unique<ScopeXyView>(*xyTab_);
    QWidget* measureTab = NewTab(tabs_, "TabMeasure", tr("测量"));
    measure_ = std::make_unique<ScopeMeasurePanel>(*measureTab);
    // Connected only once measure_ exists, because the handler dereferences it on each tab change.
    QObject::connect(tabs_, &QTabWidget::currentChanged, [this] { measure_->Refresh(); });

    auto* persist = new QCheckBox(tr("余辉"));
    persist->setObjectName(QStringLiteral("CheckBoxPersistence"));
    auto* depth = new QSpinBox;
    depth->setObjectName(QStringLiteral("SpinPersistence"));
    depth->setRange(2, kPersistenceMost);
    depth->setValue(kPersistenceDefault);
    depth->setToolTip(tr("余辉保留的采集次数"));
    ui.layout3->addWidget(persist);
    ui.layout3->addWidget(depth);
    persistence_ = std::make_unique<ScopePersistence>(*ui.Chart1, *persist, *depth);
    QObject::connect(ui.Button7, &QPushButton::clicked, [this] { persistence_->Clear(); });

    // Statistics over captures taken with other settings mean nothing.
    const auto reset = [this] { measure_->Reset(); };
    for (QComboBox* list :
         {ui.ComboBoxDSO_Mode, ui.ComboBoxFreq, ui.ComboBoxSampleSize, ui.ComboBoxTrigMode,
          ui.ComboBoxTrigChan, ui.ComboBoxTrigEdge, ui.ComboBoxCurrGain}) {
        // This signal also fires when code selects an entry, so a station capture that changes the
        // depth or rate resets the statistics too.
        QObject::connect(list, &QComboBox::currentIndexChanged, reset);
    }
    for (QScrollBar* bar : {ui.ScrollBarTrigLevel, ui.ScrollBarTrigPos}) {
        QObject::connect(bar, &QScrollBar::valueChanged, reset);
    }
    for (QPushButton* button :
         {ui.ButtonStartDSO, ui.Button22, ui.Button23, ui.Button29, ui.Button24}) {
        QObject::connect(button, &QPushButton::clicked, reset);
    }
    for (QButtonGroup* group : {&ch1Gain, &ch2Gain}) {
        QObject::connect(group, &QButtonGroup::idClicked, reset);
    }
}

// Defined here because the header only forward-declares the view classes, and unique_ptr needs
// their full types to delete them.
ScopeViews::~ScopeViews() = default;

void ScopeViews::Load(const vantrel::settings::AppIni& ini) {
    measure_->SetPicks(ini.ch1Measurements, ini.ch2Measurements);
}

// Writes the two pick lists and leaves the rest of ini as the caller had it.
void ScopeViews::Store(vantrel::settings::AppIni& ini) const {
    ini.ch1Measurements = measure_->Ch1Picks();
    ini.ch2Measurements = measure_->Ch2Picks();
}

void ScopeViews::CaptureShown(std::span<const float> ch1, std::span<const float> ch2, int rateHz) {
    measure_->Add(ch1, ch2, rateHz);
    persistence_->Add(ch1, ch2, rateHz);
    if (tabs_->currentWidget() == spectrumTab_) {
        spectrum_->Show(ch1, ch2, rateHz);
    } else if (tabs_->currentWidget() == xyTab_) {
        xy_->Show(ch1, ch2);
    }
}
