// The XY view of the oscilloscope: CH1 on the horizontal axis against CH2 on
// the vertical one, sample by sample.
#pragma once

#include <span>

#include <QVector>

class QCPCurve;
class QCustomPlot;
class QWidget;

class ScopeXyView {
  public:
    explicit ScopeXyView(QWidget& parent);

    // The samples are read during the call only.
    void Show(std::span<const float> ch1, std::span<const float> ch2);

  private:
    QCustomPlot* chart_ = nullptr;
    QCPCurve* curve_ = nullptr;
    bool fitted_ = false;
    QVector<double> t_;
    QVector<double> x_;
    QVector<double> y_;
};
