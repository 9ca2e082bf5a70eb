/*
 * Builds the text of a meter log piece by piece: note lines, column names and rows. Columns and
 * rows both run through the meters in index order, which keeps each value under its name.
 */
#include "readings/meter_log.h"

#include <charconv>

#include <QStringList>

#include "capture_file/capture_file.h"

namespace vantrel::readings {

QByteArray MeterLogColumns() {
    QByteArray out("time_utc");
    for (int i = 0; i < reg::kMeterCount; ++i) {
        out += ',';
        out += MeterName(i);
        out += '_';
        // Lower case only in the column name: "kOhm" becomes "_kohm".
        out += QByteArray(MeterUnit(i)).toLower();
    }
    return out;
}

QByteArray MeterLogHeader(const QStringList& notes) {
    QByteArray out("# format: vantrel-meters 1\n# program: ");
    out += capture_file::kProgramVersion;
    out += '\n';
    for (const QString& note : notes) {
        out += "# " + note.toUtf8() + '\n';
    }
    return out;
}

QByteArray ShortestText(float value) {
    char buffer[32];
    // Without a precision, to_chars gives the shortest exact form, "0.1" for 0.1f; it writes no
    // terminating zero, so the length comes from the end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, static_cast<qsizetype>(end - buffer)};
}

QByteArray MeterLogRow(const QDateTime& at, const std::array<float, reg::kMeterCount>& meters) {
    QByteArray out = at.toUTC().toString(Qt::ISODateWithMs).toLatin1();
    for (const float v : meters) {
        out += ',';
        out += ShortestText(v);
    }
    out += '\n';
    return out;
}

}  // namespace vantrel::readings
