// What capture --measure and --fft write: each capture's measurements, their
// statistics at the end, as text or as one JSON object per line, and the
// spectrum of a capture as CSV.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "scope/measure_statistics.h"
#include "scope/measurements.h"
#include "scope/spectrum.h"

namespace vantrel::cli {

// {"capture": N, "ch1": {...}, "ch2": {...}, "between": {...}}: every
// measurement under its JSON name, null where it could not be measured.
QString MeasurementsJson(int capture, const scope::CaptureMeasurements& m);
// A table: one row per measurement, CH1 and CH2 side by side, then the two
// between them; an unmeasured value shows "—" and the reason.
QStringList MeasurementsText(int capture, const scope::CaptureMeasurements& m);

// The run's summary: "captures", "captures_per_s" (and more, `extra`, as
// name and number pairs), then "statistics" with "ch1", "ch2" and "between",
// each measurement {"mean", "min", "max", "standard_deviation", "count"}
// (numbers null at count 0).
struct SummaryFigure {
    QString name;
    double value = 0;
    int decimals = 0;  // in the text form
};
QString StatisticsJson(const scope::MeasureStatistics& s, const QList<SummaryFigure>& summary);
QStringList StatisticsText(const scope::MeasureStatistics& s);

// "frequency_hz,ch1_vrms,ch2_vrms,ch1_dbv,ch2_dbv" and one row per bin up to
// the shorter of the two spectra.
QByteArray SpectrumCsv(const scope::Spectrum& ch1, const scope::Spectrum& ch2);

}  // namespace vantrel::cli
