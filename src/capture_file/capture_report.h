// "文件→保存" as JSON: the measurements of the capture on the chart and the
// last meter readings, in one object a script can read.
#pragma once

#include <optional>
#include <span>

#include <QByteArray>

#include "capture_file/capture_file.h"
#include "readings/live_readings.h"

namespace vantrel::capture_file {

// {"capture": {"source", "file", "captured_utc", "sample_rate_hz", "depth"},
//  "measurements": {"ch1": {...}, "ch2": {...}, "between": {...}},
//  "meters": [{"name", "value", "unit", "text"}] or null before the first
//  reading}. Measurements go by the names of vantrel-cli capture --measure,
// null where a value could not be measured. `file` is empty for a live
// capture.
QByteArray CaptureReportJson(const CaptureHeader& header, const QString& file,
                             std::span<const float> ch1, std::span<const float> ch2,
                             const std::optional<readings::GpioMeterBlock>& meters);

}  // namespace vantrel::capture_file
