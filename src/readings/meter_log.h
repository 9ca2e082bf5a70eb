// The meters as CSV rows: the meter history's export and vantrel-cli meters
// --watch --csv write the same columns, a time in UTC and the eight meters.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "readings/live_readings.h"

namespace vantrel::readings {

// "time_utc,ch1_voltage_v,...,ntc_temperature_degc": each meter's name and
// its unit.
QByteArray MeterLogColumns();
// The "#" lines before the columns: the layout's name and version, the
// program, then each of `notes` on a line of its own.
QByteArray MeterLogHeader(const QStringList& notes);
// One row: the time (UTC, ISO 8601 with milliseconds) and each meter as the
// shortest text that reads back as the same float, ended by "\n".
QByteArray MeterLogRow(const QDateTime& at, const std::array<float, reg::kMeterCount>& meters);
// The shortest text that reads back as the same float.
QByteArray ShortestText(float value);

}  // namespace vantrel::readings
