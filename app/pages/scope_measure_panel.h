// The measurement panel of the oscilloscope: the measurements the user picks
// for each channel, and their statistics over the captures since the last
// reset (the button "复位统计", or a change of a capture setting).
#pragma once

#include <span>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include "scope/measure_statistics.h"

class QPushButton;
class QTableWidget;
class QWidget;

class ScopeMeasurePanel {
    Q_DECLARE_TR_FUNCTIONS(ScopeMeasurePanel)

  public:
    // Builds the panel's controls inside `parent`.
    explicit ScopeMeasurePanel(QWidget& parent);

    // The picks as app.ini keeps them: JSON names separated by commas; names
    // it does not know are dropped.
    void SetPicks(const QString& ch1, const QString& ch2);
    QString Ch1Picks() const;
    QString Ch2Picks() const;

    // Measures one capture and adds it to the statistics; the table follows
    // only while it can be seen, and catches up when it is shown.
    void Add(std::span<const float> ch1, std::span<const float> ch2, double rateHz);
    void Reset();
    void Refresh();

  private:
    QTableWidget* picks_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* reset_ = nullptr;
    // The picks as read, given back unchanged while the same measurements
    // stay picked, so that a file written by hand keeps its order.
    QString loaded_[2];
    vantrel::scope::MeasureStatistics stats_;
};

// A value with its unit and an SI prefix, four significant digits: "1.000
// kHz", "709.6 mV"; percentages and degrees as they are: "30.00 %".
QString FormatMeasured(double value, std::string_view unit);
