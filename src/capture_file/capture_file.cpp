/*
 * Formats a two-channel capture as CSV text under a commented header, and parses such text back.
 * Reading runs from ReadCaptureFile through ReadCapture to ParseCapture, which goes over the lines
 * once and changes state at the column line: before it, comment lines fill the header; after it,
 * every row is checked against the rate and depth found there. A refusal carries a reason and no
 * capture, so a partly read file does not reach the caller. Samples and times pass through
 * to_chars and from_chars, which ignore the system's locale.
 */
#include "capture_file/capture_file.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include <QFile>
#include <QIODevice>

namespace vantrel::capture_file {
namespace {

// A capture file of the deepest capture is about 10 MB; anything far larger
// is not one, and is refused before it is read into memory.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// ASCII captions of the input ranges, so that the file reads the same in
// every code page.
constexpr const char* kRangeCaptions[] = {"+-13.8V", "+-6.4V",  "+-3.2V",  "+-1.6V",
                                          "+-800mV", "+-400mV", "+-200mV", "+-100mV"};
constexpr const char* kModes[] = {"scope", "high_side_current", "multi_channel"};
constexpr const char* kTriggerModes[] = {"auto", "normal", "single"};
constexpr const char* kTriggerChannels[] = {"CH1", "CH2"};
constexpr const char* kTriggerEdges[] = {"falling", "rising"};

// N is taken from the array, so the bound follows the list when entries are added. An index
// outside it, negative ones included, gives an empty text.
template <std::size_t N>
QString ListText(const char* const (&list)[N], int index) {
    return index >= 0 && index < static_cast<int>(N) ? QString::fromLatin1(list[index]) : QString();
}

QByteArray Known(const QString& text) {
    return text.isEmpty() ? QByteArrayLiteral("unknown") : text.toUtf8();
}

QByteArray Known(const std::optional<int>& value) {
    return value ? QByteArray::number(*value) : QByteArrayLiteral("unknown");
}

// Index 3 becomes "3 (+-1.6V)", of which LeadingInt reads back only the 3. An absent index and one
// outside the list both become "unknown".
QByteArray RangeText(const std::optional<int>& index) {
    const QString caption = index ? ListText(kRangeCaptions, *index) : QString();
    return caption.isEmpty() ? QByteArrayLiteral("unknown")
                             : QByteArray::number(*index) + " (" + caption.toLatin1() + ")";
}

// Without a precision, to_chars writes the shortest text that reads back as the same T, so the
// type matters: 0.1f gives "0.1", but widened to double it would give "0.10000000149011612". The
// longest double takes 24 characters, which the buffer holds.
template <typename T>
void Put(QByteArray& out, T value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
}

// True only when the whole text was used. An empty text, a leading blank or a plus sign fails in
// from_chars; "12x" fails at the ptr test, with value already set to 12, so a caller may use value
// only after true.
template <typename T>
bool ParseNumber(QByteArrayView text, T& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc{} && ptr == last;
}

// A header line's integer, or its leading integer ("3 (+-1.6V)").
std::optional<int> LeadingInt(QByteArrayView value) {
    qsizetype end = 0;
    // Minus signs are gathered wherever they stand; a run such as "1-2" is then turned down by
    // ParseNumber. "unknown" stops at its first letter, which leaves end at 0 and the number
    // absent.
    while (end < value.size() && (value[end] == '-' || (value[end] >= '0' && value[end] <= '9'))) {
        ++end;
    }
    int number = 0;
    return end > 0 && ParseNumber(value.first(end), number) ? std::optional<int>(number)
                                                            : std::nullopt;
}

ReadResult Refuse(int line, const QString& why) {
    return {std::nullopt, QStringLiteral("line %1: %2").arg(line).arg(why)};
}

// Undoes Known for texts, so that an unknown field is empty again after reading.
QString Unknown(const QByteArray& value) {
    return value == "unknown" ? QString() : QString::fromUtf8(value);
}

}  // namespace

QString ModeText(int modeIndex) {
    return ListText(kModes, modeIndex);
}
QString TriggerModeText(int index) {
    return ListText(kTriggerModes, index);
}
QString TriggerChannelText(int index) {
    return ListText(kTriggerChannels, index);
}
QString TriggerEdgeText(int index) {
    return ListText(kTriggerEdges, index);
}

QByteArray FormatCapture(const CaptureHeader& header, std::span<const float> ch1,
                         std::span<const float> ch2) {
    const std::size_t depth = std::min(ch1.size(), ch2.size());
    QByteArray out;
    // An estimate of 40 bytes a row and 1024 for the header, to spare repeated growth; a longer
    // text still fits, as the array grows.
    out.reserve(static_cast<qsizetype>(depth) * 40 + 1024);
    const auto line = [&out](const char* key, const QByteArray& value) {
        out += "# ";
        out += key;
        out += ": ";
        out += value;
        out += '\n';
    };
    out += kFormatLine;
    out += '\n';
    line("program", Known(header.program));
    line("cpu_id", Known(header.cpuId));
    // Converted to UTC first, so that the text ends in "Z" and reads back as the same instant
    // whatever zone the caller's time was in.
    line("captured_utc", header.capturedUtc.isValid()
                             ? header.capturedUtc.toUTC().toString(Qt::ISODateWithMs).toLatin1()
                             : QByteArrayLiteral("unknown"));
    line("sample_rate_hz", QByteArray::number(header.sampleRateHz));
    line("depth", QByteArray::number(static_cast<qulonglong>(depth)));
    line("mode", Known(header.mode));
    line("ch1_range", RangeText(header.ch1Range));
    line("ch2_range", RangeText(header.ch2Range));
    line("ch1_coupling", Known(header.ch1Coupling));
    line("ch2_coupling", Known(header.ch2Coupling));
    line("trigger_mode", Known(header.triggerMode));
    line("trigger_channel", Known(header.triggerChannel));
    line("trigger_edge", Known(header.triggerEdge));
    line("trigger_level", Known(header.triggerLevel));
    line("trigger_position", Known(header.triggerPosition));
    line("generator", Known(header.generator));
    out += kColumnsLine;
    out += '\n';
    // Only keeps the division below defined. The header still shows the rate as given, and
    // ParseCapture refuses a rate of 0 or less.
    const double rate = header.sampleRateHz > 0 ? header.sampleRateHz : 1.0;
    for (std::size_t i = 0; i < depth; ++i) {
        // Worked out from the row number instead of summed, so rounding errors do not build up
        // over the rows: row 3 at 1000 Hz is 0.003.
        Put(out, static_cast<double>(i) / rate);
        out += ',';
        Put(out, ch1[i]);
        out += ',';
        Put(out, ch2[i]);
        out += '\n';
    }
    return out;
}

bool WriteCapture(QIODevice& out, const CaptureHeader& header, std::span<const float> ch1,
                  std::span<const float> ch2, QString* error) {
    const QByteArray text = FormatCapture(header, ch1, ch2);
    // A failed write returns -1 and a short one a smaller count; this one comparison catches both.
    if (out.write(text) == text.size()) {
        return true;
    }
    if (error != nullptr) {
        *error = out.errorString();
    }
    return false;
}

ReadResult ParseCapture(const QByteArray& text) {
    // A text ending in a line feed yields one empty last piece. It is skipped below but counted,
    // so a refusal after the loop names the line after the last row.
    const QList<QByteArray> lines = text.split('\n');
    int lineNo = 0;
    bool columns = false;
    std::optional<int> depth;
    Capture capture;
    CaptureHeader& h = capture.header;
    // The field starts out as this build's own program; without clearing it, a file that names
    // none would seem to come from this build.
    h.program.clear();
    for (QByteArray line : lines) {
        ++lineNo;
        // Lets a file with CR LF line ends through, since the comparisons with the fixed lines are
        // exact.
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (lineNo == 1) {
            if (line != kFormatLine) {
                // The prefix tested is 26 characters long, so mid(26) leaves just the version: "2"
                // for a file of layout 2.
                return {std::nullopt, line.startsWith("# format: vantrel-capture ")
                                          ? QStringLiteral("a capture file of another version (%1)")
                                                .arg(QString::fromUtf8(line.mid(26)))
                                          : QStringLiteral("not a capture file of this program")};
            }
            continue;
        }
        if (line.startsWith('#')) {
            if (columns) {
                continue;  // a comment among the rows, as a plain CSV reader skips it
            }
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) {
                continue;
            }
            // The key ends at the first colon, so later ones, as in the time of captured_utc, stay
            // in the value. Keys not listed below are passed over without an error.
            const QByteArray key = line.mid(1, colon - 1).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "program") {
                h.program = Unknown(value);
            } else if (key == "cpu_id") {
                h.cpuId = Unknown(value);
            } else if (key == "captured_utc") {
                // "unknown" is no date and gives an invalid QDateTime, which FormatCapture writes
                // as "unknown" again.
                h.capturedUtc =
                    QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
            } else if (key == "sample_rate_hz") {
                if (!ParseNumber(value, h.sampleRateHz) || h.sampleRateHz <= 0) {
                    return Refuse(lineNo, QStringLiteral("the sample rate is not a positive "
                                                         "whole number"));
                }
            } else if (key == "depth") {
                int d = 0;
                if (!ParseNumber(value, d) || d < 1 || d > kMaxDepth) {
                    return Refuse(lineNo,
                                  QStringLiteral("the depth is not 1 to %1").arg(kMaxDepth));
                }
                depth = d;
            } else if (key == "mode") {
                h.mode = Unknown(value);
            } else if (key == "ch1_range") {
                h.ch1Range = LeadingInt(value);
            } else if (key == "ch2_range") {
                h.ch2Range = LeadingInt(value);
            } else if (key == "ch1_coupling") {
                h.ch1Coupling = Unknown(value);
            } else if (key == "ch2_coupling") {
                h.ch2Coupling = Unknown(value);
            } else if (key == "trigger_mode") {
                h.triggerMode = Unknown(value);
            } else if (key == "trigger_channel") {
                h.triggerChannel = Unknown(value);
            } else if (key == "trigger_edge") {
                h.triggerEdge = Unknown(value);
            } else if (key == "trigger_level") {
                h.triggerLevel = LeadingInt(value);
            } else if (key == "trigger_position") {
                h.triggerPosition = LeadingInt(value);
            } else if (key == "generator") {
                h.generator = Unknown(value);
            }
            continue;
        }
        if (line.isEmpty()) {
            continue;
        }
        if (!columns) {
            if (line != kColumnsLine) {
                return Refuse(lineNo, QStringLiteral("the columns are not %1")
                                          .arg(QString::fromLatin1(kColumnsLine)));
            }
            // The row checks divide by the rate and dereference depth, so both must be known
            // before the first row. Header lines after the column line come too late, as they are
            // skipped as comments.
            if (h.sampleRateHz <= 0 || !depth) {
                return Refuse(lineNo, QStringLiteral("the header has no sample rate or no depth"));
            }
            columns = true;
            // depth is at most kMaxDepth here, so a file can make this reserve no more than 262144
            // floats, 1 MiB, per channel.
            capture.ch1.reserve(*depth);
            capture.ch2.reserve(*depth);
            continue;
        }
        const QList<QByteArray> cells = line.split(',');
        double time = 0;
        float a = 0;
        float b = 0;
        if (cells.size() != 3 || !ParseNumber(cells[0], time) || !ParseNumber(cells[1], a) ||
            !ParseNumber(cells[2], b)) {
            return Refuse(lineNo, QStringLiteral("not three numbers"));
        }
        // The rows stored so far give this row's number from 0: with a depth of 100, 0 to 99 pass
        // and the 101st row is refused before it is stored.
        const auto index = static_cast<double>(capture.ch1.size());
        if (index >= *depth) {
            return Refuse(lineNo, QStringLiteral("more rows than the depth of %1").arg(*depth));
        }
        const double expected = index / h.sampleRateHz;
        // Allows 1e-9 s up to one second and a relative 1e-9 beyond, so 1e-8 s at 10 s. The
        // negated form also refuses a time of "nan", which from_chars accepts but for which every
        // such comparison is false.
        if (!(std::abs(time - expected) <= 1e-9 * std::max(1.0, expected))) {
            return Refuse(lineNo, QStringLiteral("the time does not follow the sample rate"));
        }
        capture.ch1.push_back(a);
        capture.ch2.push_back(b);
    }
    if (!columns) {
        return Refuse(lineNo,
                      QStringLiteral("no column line %1").arg(QString::fromLatin1(kColumnsLine)));
    }
    // Surplus rows were refused in the loop, so a difference here means too few, as in a file cut
    // short.
    if (std::ssize(capture.ch1) != *depth) {
        return Refuse(
            lineNo,
            QStringLiteral("%1 rows where the depth is %2").arg(capture.ch1.size()).arg(*depth));
    }
    return {std::move(capture), {}};
}

ReadResult ReadCapture(QIODevice& in) {
    // One byte more than the limit is asked for: getting it proves the input too large without
    // reading the rest. An empty read goes on to ParseCapture and fails at the format line.
    const QByteArray text = in.read(kMaxFileBytes + 1);
    if (text.size() > kMaxFileBytes) {
        return {std::nullopt, QStringLiteral("larger than any capture file")};
    }
    return ParseCapture(text);
}

ReadResult ReadCaptureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt, file.errorString()};
    }
    return ReadCapture(file);
}

}  // namespace vantrel::capture_file
