/*
 * Keeps earlier captures on the chart as two rings of graphs, one per channel, that share the
 * write position next_. Clear sizes the rings to the depth control, empties them and restarts at
 * slot 0; Add then overwrites the oldest slot, advances and recolours the ring by age. The
 * constructor creates no graphs, so Add draws nothing until a Clear has built the rings.
 */
#include "pages/scope_persistence.h"

#include <QCheckBox>
#include <QSpinBox>

#include <qcustomplot.h>

#include "pages/chart_style.h"

namespace {

using chart_style::kCh1Colour;
using chart_style::kCh2Colour;
const char* const kLayer = "persistence";

}  // namespace

ScopePersistence::ScopePersistence(QCustomPlot& chart, QCheckBox& enable, QSpinBox& depth)
    : chart_(chart), enable_(enable), depth_(depth) {
    // Below the live traces and the cursors.
    chart_.addLayer(QLatin1String(kLayer), chart_.layer(QStringLiteral("main")),
                    QCustomPlot::limBelow);
    // These connections have no context object, so this object must live as long as both controls
    // can signal.
    QObject::connect(&enable_, &QCheckBox::toggled, [this] { Clear(); });
    QObject::connect(&depth_, &QSpinBox::valueChanged, [this] { Clear(); });
}

void ScopePersistence::Resize() {
    const auto wanted = static_cast<std::size_t>(depth_.value());
    for (int c = 0; c < 2; ++c) {
        std::vector<QCPGraph*>& ring = ghosts_[c];
        while (ring.size() > wanted) {
            // The chart owns its graphs and deletes this one here; only the pointer is left to
            // drop.
            chart_.removeGraph(ring.back());
            ring.pop_back();
        }
        while (ring.size() < wanted) {
            QCPGraph* g = chart_.addGraph(chart_.xAxis, c == 0 ? chart_.yAxis : chart_.yAxis2);
            g->setLayer(QLatin1String(kLayer));
            g->setVisible(false);
            ring.push_back(g);
        }
    }
}

void ScopePersistence::Clear() {
    Resize();
    for (auto& ring : ghosts_) {
        for (QCPGraph* g : ring) {
            g->data()->clear();
            g->setVisible(false);
        }
    }
    // After a shrink the old position could lie past the end, such as slot 7 in a ring cut to 5.
    next_ = 0;
    chart_.replot(QCustomPlot::rpQueuedReplot);
}

void ScopePersistence::Add(std::span<const float> ch1, std::span<const float> ch2, int rateHz) {
    if (!enable_.isChecked() || rateHz <= 0) {
        return;
    }
    const std::size_t depth = ghosts_[0].size();
    if (depth == 0) {
        return;
    }
    const std::span<const float> channels[2] = {ch1, ch2};
    for (int c = 0; c < 2; ++c) {
        const std::span<const float> samples = channels[c];
        x_.resize(static_cast<qsizetype>(samples.size()));
        y_.resize(static_cast<qsizetype>(samples.size()));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Time in microseconds: at 2 MHz, sample 500 lies at 250.
            x_[static_cast<qsizetype>(i)] = static_cast<double>(i) * 1000000.0 / rateHz;
            y_[static_cast<qsizetype>(i)] = samples[i];
        }
        QCPGraph* g = ghosts_[c][next_];
        g->setData(x_, y_, true);
        g->setVisible(true);
    }
    next_ = (next_ + 1) % depth;
    // The newest ghost (just before next_) is the brightest, the oldest the
    // faintest.
    for (std::size_t age = 0; age < depth; ++age) {
        // Adding depth first keeps the unsigned sum from going below zero. With depth 4 and next_
        // at 2, age 0 gives slot 1 and age 3 gives slot 2.
        const std::size_t at = (next_ + depth - 1 - age) % depth;
        // Depth 4 gives 180, 140, 100 and 60. Multiplying before dividing keeps the integer steps.
        const int alpha = 20 + static_cast<int>(160 * (depth - age) / depth);
        for (int c = 0; c < 2; ++c) {
            QColor colour = c == 0 ? kCh1Colour : kCh2Colour;
            colour.setAlpha(alpha);
            ghosts_[c][at]->setPen(QPen(colour));
        }
    }
}
