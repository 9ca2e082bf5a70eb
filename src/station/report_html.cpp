// The report's HTML: the yield table and a unit's certificate. Plain HTML
// with its style inside, so a browser's "print to PDF" gives a clean A4
// page: black on white, tables that break between rows, headings kept with
// what follows them.
#include <QLocale>
#include <QStringList>

#include "calib/calib_block.h"
#include "calib/calib_readout.h"
#include "frame/modbus_frame.h"
#include "station/report.h"

namespace vantrel::station {
namespace {

constexpr char kStyle[] = R"CSS(
@page { size: A4; margin: 15mm; }
body { font-family: "DejaVu Sans", "WenQuanYi Micro Hei", sans-serif; font-size: 10pt; color: #000; background: #fff; }
h1 { font-size: 16pt; margin: 0 0 6pt; }
h2 { font-size: 12pt; margin: 14pt 0 4pt; page-break-after: avoid; }
table { border-collapse: collapse; width: 100%; page-break-inside: auto; }
thead { display: table-header-group; }
tr { page-break-inside: avoid; }
th, td { border: 0.5pt solid #888; padding: 2pt 4pt; text-align: left; vertical-align: top; }
th { background: #eee; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.mono, pre { font-family: "DejaVu Sans Mono", monospace; font-size: 8.5pt; white-space: pre-wrap; word-break: break-all; }
.pass { font-weight: bold; }
.fail, .interrupted, .skipped { font-weight: bold; text-decoration: underline; }
.verdict { font-size: 20pt; font-weight: bold; border: 2pt solid #000; display: inline-block; padding: 2pt 10pt; }
tr.changed td { background: #f3f3f3; font-weight: bold; }
)CSS";

QString E(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

QString E(const QString& text) {
    return text.toHtmlEscaped();
}

QString Word(Outcome o) {
    return QString::fromLatin1(OutcomeWord(o));
}

QString Verdict(Outcome o) {
    return QStringLiteral("<span class=\"%1\">%2</span>").arg(Word(o), Word(o).toUpper());
}

QString Number(const std::optional<double>& v) {
    return v ? QString::number(*v, 'g', QLocale::FloatingPointShortest) : QString();
}

QString Page(const QString& title, const QString& body) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>%1</title>"
               "\n<style>%2</style></head>\n<body>\n<h1>%1</h1>\n%3</body></html>\n")
        .arg(E(title), QLatin1String(kStyle), body);
}

QString Row(const QStringList& cells, const QString& cls = {}) {
    QString tr =
        cls.isEmpty() ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"%1\">").arg(cls);
    for (const QString& c : cells) {
        tr += QStringLiteral("<td>") + c + QStringLiteral("</td>");
    }
    return tr + QStringLiteral("</tr>\n");
}

QString Head(const QStringList& names) {
    QString tr = QStringLiteral("<thead><tr>");
    for (const QString& n : names) {
        tr += QStringLiteral("<th>") + E(n) + QStringLiteral("</th>");
    }
    return tr + QStringLiteral("</tr></thead>\n");
}

// The table's 232 registers, high byte first, as the calibration window
// prints them; anything else is shown as bytes.
QStringList CalibLines(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() == calib::kCalibDataBytes) {
        calib::CalibWords words{};
        for (std::size_t i = 0; i < words.size(); ++i) {
            words[i] = frame::ReadU16BE(bytes.data() + 2 * i);
        }
        return calib::CalibReadout(calib::CalibFromWords(words));
    }
    QStringList lines;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        QString line;
        for (std::size_t j = i; j < std::min(bytes.size(), i + 16); ++j) {
            line += QStringLiteral("%1 ").arg(bytes[j], 2, 16, QLatin1Char('0'));
        }
        lines << line.trimmed().toUpper();
    }
    return lines;
}

const CalibTableRecord* Table(const StoredRun& run, const char* stage) {
    const CalibTableRecord* found = nullptr;
    for (const CalibTableRecord& t : run.tables) {
        if (t.stage == stage) {
            found = &t;  // the last one recorded
        }
    }
    return found;
}

QString CalibSection(const StoredRun& run) {
    const CalibTableRecord* found = Table(run, "found");
    const CalibTableRecord* left = Table(run, "left");
    if (!found && !left) {
        return QStringLiteral("<p>No calibration table recorded.</p>\n");
    }
    const QStringList a = found ? CalibLines(found->bytes) : QStringList();
    const QStringList b = left ? CalibLines(left->bytes) : QStringList();
    QString html = QStringLiteral("<p>Rows that differ are marked.</p>\n<table>") +
                   Head({QStringLiteral("as found"), QStringLiteral("as left")});
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = a.value(i);
        const QString y = b.value(i);
        html += Row({QStringLiteral("<pre>") + E(x) + QStringLiteral("</pre>"),
                     QStringLiteral("<pre>") + E(y) + QStringLiteral("</pre>")},
                    x == y ? QString() : QStringLiteral("changed"));
    }
    return html + QStringLiteral("</table>\n");
}

QString StepsSection(const StoredRun& run) {
    if (run.steps.empty()) {
        return QStringLiteral("<p>No step recorded.</p>\n");
    }
    QString html = QStringLiteral("<table>") +
                   Head({QStringLiteral("step"), QStringLiteral("check"), QStringLiteral("value"),
                         QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("unit"),
                         QStringLiteral("result")});
    for (const StepRecord& s : run.steps) {
        QString what = QStringLiteral("<b>%1</b> (%2)").arg(E(s.name), E(s.kind));
        if (!s.message.empty()) {
            what += QStringLiteral("<br>") + E(s.message);
        }
        html += QStringLiteral("<tr><td colspan=\"6\">%1</td><td>%2</td></tr>\n")
                    .arg(what, Verdict(s.result));
        for (const Measurement& m : s.measurements) {
            const bool text = !m.value && (!m.text.empty() || !m.expected.empty());
            const QString value =
                text ? QStringLiteral("<pre>") + E(m.text) + QStringLiteral("</pre>")
                     : E(Number(m.value));
            const QString limits =
                text ? QStringLiteral("<td colspan=\"2\" class=\"mono\">matches %1</td>")
                           .arg(E(m.expected))
                     : QStringLiteral("<td class=\"num\">%1</td><td class=\"num\">%2</td>")
                           .arg(E(Number(m.min)), E(Number(m.max)));
            html += QStringLiteral(
                        "<tr><td></td><td>%1</td><td class=\"num\">%2</td>%3"
                        "<td>%4</td><td>%5</td></tr>\n")
                        .arg(E(m.name), value, limits, E(m.unit), Verdict(m.result));
        }
    }
    return html + QStringLiteral("</table>\n");
}

}  // namespace

QString YieldHtml(const std::vector<YieldRow>& rows) {
    QString body = QStringLiteral("<table>") +
                   Head({QStringLiteral("day (UTC)"), QStringLiteral("station"),
                         QStringLiteral("units"), QStringLiteral("runs"), QStringLiteral("passed"),
                         QStringLiteral("failed"), QStringLiteral("interrupted"),
                         QStringLiteral("first-pass yield"), QStringLiteral("yield")});
    for (const YieldRow& r : rows) {
        body += Row({E(r.day), E(r.station), QString::number(r.units), QString::number(r.runs),
                     QString::number(r.passed), QString::number(r.failed),
                     QString::number(r.interrupted), YieldPercent(r.firstPass, r.units),
                     YieldPercent(r.unitsPassed, r.units)});
    }
    body += QStringLiteral(
        "</table>\n<p>First-pass yield: the units whose first run of the day "
        "at that station passed. Yield: the units with a passing run.</p>\n");
    return Page(QStringLiteral("Yield by day and station"), body);
}

QString CertificateHtml(const std::vector<StoredRun>& unitRuns) {
    if (unitRuns.empty()) {
        return Page(QStringLiteral("Unit certificate"), QStringLiteral("<p>No run recorded.</p>"));
    }
    const StoredRun& run = unitRuns.back();
    const RunHeader& h = run.header;
    QString body =
        QStringLiteral("<p class=\"verdict\">%1</p>\n<table>\n").arg(Word(run.result).toUpper());
    const std::pair<const char*, QString> fields[] = {
        {"CPU ID", E(h.cpuId)},
        {"serial number", E(h.serial)},
        {"station", E(h.station)},
        {"operator", E(h.operatorName)},
        {"plan", E(h.planFile)},
        {"plan SHA-256", E(h.planSha256)},
        {"hardware version", E(h.hardwareVersion)},
        {"software version as identified", E(h.softwareVersion)},
        {"started", E(UtcText(h.startedMs))},
        {"ended", run.endedMs ? E(UtcText(*run.endedMs)) : QStringLiteral("never: interrupted")},
        {"result", Verdict(run.result)},
    };
    for (const auto& [name, value] : fields) {
        body += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(QLatin1String(name), value);
    }
    body += QStringLiteral("</table>\n<h2>Firmware</h2>\n");
    body += h.firmwareSha256.empty()
                ? QStringLiteral("<p>The plan flashed no firmware.</p>\n")
                : QStringLiteral(
                      "<p>Image SHA-256 <code>%1</code>; the version it reported "
                      "afterwards is among the steps below.</p>\n")
                      .arg(E(h.firmwareSha256));
    body += QStringLiteral("<h2>Calibration</h2>\n") + CalibSection(run);
    body += QStringLiteral("<h2>Steps and measurements</h2>\n") + StepsSection(run);
    if (unitRuns.size() > 1) {
        body +=
            QStringLiteral("<h2>Earlier runs</h2>\n<table>") +
            Head({QStringLiteral("started"), QStringLiteral("station"), QStringLiteral("result")});
        for (std::size_t i = 0; i + 1 < unitRuns.size(); ++i) {
            const StoredRun& r = unitRuns[i];
            body += Row({E(UtcText(r.header.startedMs)), E(r.header.station), Verdict(r.result)});
        }
        body += QStringLiteral("</table>\n");
    }
    return Page(QStringLiteral("Unit certificate ") + QString::fromStdString(h.cpuId), body);
}

}  // namespace vantrel::station
