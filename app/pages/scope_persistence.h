// Persistence of the oscilloscope chart: the last N captures stay drawn
// behind the live traces, each fainter than the one after it.
#pragma once

#include <span>
#include <vector>

#include <QVector>

class QCheckBox;
class QCPGraph;
class QCustomPlot;
class QSpinBox;

class ScopePersistence {
  public:
    // The controls go into the chart's button row.
    ScopePersistence(QCustomPlot& chart, QCheckBox& enable, QSpinBox& depth);

    // A capture shown on the chart; its samples are read during the call only.
    void Add(std::span<const float> ch1, std::span<const float> ch2, int rateHz);
    void Clear();

  private:
    void Resize();

    QCustomPlot& chart_;
    QCheckBox& enable_;
    QSpinBox& depth_;
    // Ghosts of CH1 and CH2, oldest first after `next_`: a ring of graphs
    // whose oldest is refilled with each new capture.
    std::vector<QCPGraph*> ghosts_[2];
    std::size_t next_ = 0;
    QVector<double> x_;
    QVector<double> y_;
};
