// The spectrum view of the oscilloscope: both channels' spectra on a chart of
// their own, with the window type, the unit (dBV or V), a linear or
// logarithmic frequency axis, and each channel's figures below the chart.
#pragma once

#include <span>

#include <QCoreApplication>
#include <QVector>

#include "scope/spectrum.h"

class QCheckBox;
class QComboBox;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QWidget;

class ScopeSpectrumView {
    Q_DECLARE_TR_FUNCTIONS(ScopeSpectrumView)

  public:
    explicit ScopeSpectrumView(QWidget& parent);

    // The spectra of one capture; the samples are read during the call only.
    void Show(std::span<const float> ch1, std::span<const float> ch2, double rateHz);

  private:
    void Redraw();
    void AxisChanged();

    QComboBox* window_ = nullptr;
    QComboBox* unit_ = nullptr;
    QCheckBox* logAxis_ = nullptr;
    QCustomPlot* chart_ = nullptr;
    QCPGraph* graphs_[2] = {};
    QLabel* figures_[2] = {};
    bool rescale_ = true;  // fit the axes at the next capture

    vantrel::scope::SpectrumAnalyzer analyzer_;
    vantrel::scope::Spectrum spectra_[2];
    QVector<double> x_;
    QVector<double> y_;
};

// One channel's figures as the view shows them ("—" with the reason for
// those it cannot give).
QString SpectrumFiguresText(const vantrel::scope::SpectralMeasurements& m);
