/*
 * Measures both channels in one call and arranges the results, the capture's origin and the meter
 * readings as a single indented JSON text. Measurement names come from the scope info tables,
 * walked by the same index as the value arrays, so a table and its values must keep the same
 * order. A value that is absent keeps its key, which lets a script look up fixed names whatever
 * the signal was.
 */
#include "capture_file/capture_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "readings/meter_log.h"
#include "scope/measurements.h"

namespace vantrel::capture_file {
namespace {

// The length is passed on because a string_view need not end in a zero byte.
QString Name(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Both branches are spelled as QJsonValue so that the conditional has one type; a measured 0 stays
// a number, distinct from null.
QJsonValue Value(const scope::MeasuredValue& v) {
    return v.value ? QJsonValue(*v.value) : QJsonValue(QJsonValue::Null);
}

QJsonObject Channel(const scope::ChannelMeasurements& m) {
    QJsonObject out;
    for (std::size_t i = 0; i < scope::kMeasurementCount; ++i) {
        out.insert(Name(scope::kMeasurementInfo[i].jsonName), Value(m.values[i]));
    }
    return out;
}

}  // namespace

QByteArray CaptureReportJson(const CaptureHeader& header, const QString& file,
                             std::span<const float> ch1, std::span<const float> ch2,
                             const std::optional<readings::GpioMeterBlock>& meters) {
    const scope::CaptureMeasurements m = scope::MeasureCapture(ch1, ch2, header.sampleRateHz);
    QJsonObject between;
    for (std::size_t i = 0; i < scope::kBetweenMeasurementCount; ++i) {
        between.insert(Name(scope::kBetweenInfo[i].jsonName), Value(m.between.values[i]));
    }
    // An empty `file` alone decides between "live" and "file". Depth counts the samples both
    // channels have: 1000 and 900 give 900. QJsonObject sorts its keys, so the order written here
    // is not the order in the output.
    const QJsonObject capture{
        {QStringLiteral("source"),
         file.isEmpty() ? QStringLiteral("live") : QStringLiteral("file")},
        {QStringLiteral("file"), file},
        {QStringLiteral("captured_utc"),
         header.capturedUtc.isValid() ? header.capturedUtc.toUTC().toString(Qt::ISODateWithMs)
                                      : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("sample_rate_hz"), header.sampleRateHz},
        {QStringLiteral("depth"), static_cast<qint64>(std::min(ch1.size(), ch2.size()))},
    };
    // Stays null unless a meter block was given, so a reader can tell "no reading yet" from a
    // list.
    QJsonValue meterList(QJsonValue::Null);
    if (meters) {
        QJsonArray list;
        for (int i = 0; i < reg::kMeterCount; ++i) {
            const float v = meters->meters[static_cast<std::size_t>(i)];
            list.append(
                QJsonObject{{QStringLiteral("name"), QString::fromUtf8(readings::MeterName(i))},
                            // The float's shortest text, not its widening: 0.1, not 0.10000000149.
                            {QStringLiteral("value"), readings::ShortestText(v).toDouble()},
                            {QStringLiteral("unit"), QString::fromUtf8(readings::MeterUnit(i))},
                            {QStringLiteral("text"), readings::FormatMeter(i, v).trimmed()}});
        }
        meterList = list;
    }
    const QJsonObject all{
        {QStringLiteral("capture"), capture},
        {QStringLiteral("measurements"), QJsonObject{{QStringLiteral("ch1"), Channel(m.ch1)},
                                                     {QStringLiteral("ch2"), Channel(m.ch2)},
                                                     {QStringLiteral("between"), between}}},
        {QStringLiteral("meters"), meterList},
    };
    return QJsonDocument(all).toJson(QJsonDocument::Indented);
}

}  // namespace vantrel::capture_file
