/*
 * Turns measurements, run statistics and spectra into text that is handed back to the caller, not
 * printed here. The JSON and table forms walk the same info tables, so a name's index there also
 * picks its value and the output keeps the table's order. JsonObject builds each named group from
 * a callback that gives one value's text. A missing number becomes null in JSON and a dash in the
 * tables. The CSV is built apart from these, straight into bytes.
 */
#include "measure_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantrel::cli {
namespace {

using scope::BetweenMeasurement;
using scope::Channel;
using scope::MeasuredValue;
using scope::Measurement;

// The shortest text that reads back as the same double; null for what JSON
// cannot hold.
QString JsonNumber(std::optional<double> v) {
    if (!v || !std::isfinite(*v)) {
        return QStringLiteral("null");
    }
    // The longest shortest-form double takes 24 characters, as in -2.2250738585072014e-308, so 32
    // are enough. to_chars writes no closing zero, hence the length taken from its end pointer.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *v).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

// Nothing is escaped, so a name must hold no quote, backslash or control character.
QString Quoted(std::string_view name) {
    return QLatin1Char('"') + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QLatin1Char('"');
}

// The length goes along because a string_view need not end in a zero.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// value(i) must return finished JSON text, since it is inserted as it stands; that lets plain
// numbers and whole objects nest alike. An empty table gives {}.
template <typename Names, typename Value>
QString JsonObject(const Names& names, Value value) {
    QStringList fields;
    for (std::size_t i = 0; i < names.size(); ++i) {
        fields << Quoted(names[i].jsonName) + QStringLiteral(": ") + value(i);
    }
    return QLatin1Char('{') + fields.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Keeps seven significant digits, so 1234.56789 shows as 1234.568, while the JSON form keeps the
// full precision.
QString ValueText(const MeasuredValue& v) {
    if (!v.value) {
        return QStringLiteral("— (%1)").arg(Utf8(scope::ReasonName(v.reason)));
    }
    return QString::number(*v.value, 'g', 7);
}

QString StatisticJson(const scope::StatisticsRow& row) {
    // The count decides, not the number itself: with no samples even a finite figure is written as
    // null.
    const auto n = [&](double v) { return row.count > 0 ? JsonNumber(v) : QStringLiteral("null"); };
    return QStringLiteral(R"({"mean": %1, "min": %2, "max": %3, "standard_deviation": %4, )"
                          R"("count": %5})")
        .arg(n(row.mean), n(row.min), n(row.max), n(row.standardDeviation))
        .arg(row.count);
}

QString StatisticText(const scope::StatisticsRow& row) {
    if (row.count == 0) {
        return QStringLiteral("—");
    }
    return QStringLiteral("mean %1 min %2 max %3 sd %4 count %5")
        .arg(QString::number(row.mean, 'g', 7), QString::number(row.min, 'g', 7),
             QString::number(row.max, 'g', 7), QString::number(row.standardDeviation, 'g', 3))
        .arg(row.count);
}

// Least widths in characters: leftJustified pads shorter text but does not cut longer text, which
// pushes the rest of its row to the right.
constexpr int kNameWidth = 28;
constexpr int kValueWidth = 36;

}  // namespace

QString MeasurementsJson(int capture, const scope::CaptureMeasurements& m) {
    const auto channel = [](const scope::ChannelMeasurements& c) {
        return JsonObject(scope::kMeasurementInfo,
                          [&](std::size_t i) { return JsonNumber(c.values[i].value); });
    };
    const QString between = JsonObject(
        scope::kBetweenInfo, [&](std::size_t i) { return JsonNumber(m.between.values[i].value); });
    return QStringLiteral(R"({"capture": %1, "ch1": %2, "ch2": %3, "between": %4})")
        .arg(capture)
        .arg(channel(m.ch1), channel(m.ch2), between);
}

QStringList MeasurementsText(int capture, const scope::CaptureMeasurements& m) {
    QStringList lines;
    // The heading has no indent, so its first column is two wider to match the rows' two leading
    // spaces: ch1 starts at column 30 and ch2 at 66, counted from 0.
    lines << QStringLiteral("capture %1").arg(capture).leftJustified(kNameWidth + 2) +
                 QStringLiteral("ch1").leftJustified(kValueWidth) + QStringLiteral("ch2");
    for (std::size_t i = 0; i < scope::kMeasurementCount; ++i) {
        lines << QStringLiteral("  ") +
                     Utf8(scope::kMeasurementInfo[i].jsonName).leftJustified(kNameWidth) +
                     ValueText(m.ch1.values[i]).leftJustified(kValueWidth) +
                     ValueText(m.ch2.values[i]);
    }
    for (std::size_t i = 0; i < scope::kBetweenMeasurementCount; ++i) {
        lines << QStringLiteral("  ") +
                     Utf8(scope::kBetweenInfo[i].jsonName).leftJustified(kNameWidth) +
                     ValueText(m.between.values[i]);
    }
    return lines;
}

// The summary must hold at least one figure, because a comma always follows it. Names go in
// unescaped, and a figure's decimals play no part here.
QString StatisticsJson(const scope::MeasureStatistics& s, const QList<SummaryFigure>& summary) {
    QStringList head;
    for (const SummaryFigure& f : summary) {
        head << QLatin1Char('"') + f.name + QStringLiteral("\": ") + JsonNumber(f.value);
    }
    const auto channel = [&](Channel c) {
        return JsonObject(scope::kMeasurementInfo, [&](std::size_t i) {
            // The table index is cast to the enum, so the table must stay in the enum's order or
            // figures would appear under other names.
            return StatisticJson(s.Row(c, static_cast<Measurement>(i)));
        });
    };
    const QString between = JsonObject(scope::kBetweenInfo, [&](std::size_t i) {
        return StatisticJson(s.Row(static_cast<BetweenMeasurement>(i)));
    });
    return QLatin1Char('{') + head.join(QStringLiteral(", ")) +
           QStringLiteral(R"(, "statistics": {"ch1": %1, "ch2": %2, "between": %3}})")
               .arg(channel(Channel::Ch1), channel(Channel::Ch2), between);
}

QStringList StatisticsText(const scope::MeasureStatistics& s) {
    QStringList lines;
    lines << QStringLiteral("statistics over %1 captures").arg(s.Captures());
    for (const auto& [channel, name] : {std::pair{Channel::Ch1, QStringLiteral("ch1")},
                                        std::pair{Channel::Ch2, QStringLiteral("ch2")}}) {
        for (std::size_t i = 0; i < scope::kMeasurementCount; ++i) {
            lines << QStringLiteral("  %1 ").arg(name) +
                         Utf8(scope::kMeasurementInfo[i].jsonName).leftJustified(kNameWidth) +
                         StatisticText(s.Row(channel, static_cast<Measurement>(i)));
        }
    }
    for (std::size_t i = 0; i < scope::kBetweenMeasurementCount; ++i) {
        // Channel rows begin with six characters ("  ch1 ") and these with two, so four more of
        // padding line the figures up at column 34.
        lines << QStringLiteral("  ") +
                     Utf8(scope::kBetweenInfo[i].jsonName).leftJustified(kNameWidth + 4) +
                     StatisticText(s.Row(static_cast<BetweenMeasurement>(i)));
    }
    return lines;
}

QByteArray SpectrumCsv(const scope::Spectrum& ch1, const scope::Spectrum& ch2) {
    QByteArray out("frequency_hz,ch1_vrms,ch2_vrms,ch1_dbv,ch2_dbv\n");
    const std::size_t bins = std::min(ch1.vrms.size(), ch2.vrms.size());
    // An estimate of 80 bytes a row that saves reallocations; append still grows the array for
    // longer rows.
    out.reserve(static_cast<qsizetype>(bins) * 80);
    // Five numbers of at most 24 characters and five separators make 125, so a whole row fits.
    char buffer[160];
    for (std::size_t k = 0; k < bins; ++k) {
        char* p = buffer;
        const auto put = [&](double v, char after) {
            // p moves on with each call, so the order of the calls is the order of the columns.
            // The byte held back from to_chars leaves room for the separator.
            p = std::to_chars(p, buffer + sizeof buffer - 1, v).ptr;
            *p++ = after;
        };
        // The frequency comes from ch1's bin width alone, so both spectra must share it: at 500 Hz
        // a bin, k = 3 gives 1500.
        put(static_cast<double>(k) * ch1.binHz, ',');
        put(ch1.vrms[k], ',');
        put(ch2.vrms[k], ',');
        put(scope::ToDbv(ch1.vrms[k]), ',');
        put(scope::ToDbv(ch2.vrms[k]), '\n');
        out.append(buffer, p - buffer);
    }
    return out;
}

}  // namespace vantrel::cli
