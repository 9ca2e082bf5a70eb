// capture --measure and --fft against vantrel-sim: the generator's waves
// measured through the whole program, the JSON lines scripts rely on, and
// the spectrum file. The simulators take any free port and report it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cli_process.h"

namespace {

using namespace vantrel::cli_test;

// A quiet front end (2 mV RMS): the peak-to-peak value takes in the noise's
// peaks, and the default noise of the widest range would add a few percent.
bool StartQuietSim(Sim& sim) {
    return sim.Start(
        {QStringLiteral("--udp"), Udp(0), QStringLiteral("--noise-mv"), QStringLiteral("2")});
}

CliRun Cli(const Sim& sim, QStringList command) {
    return RunCli(QStringList{QStringLiteral("--udp"), Udp(sim.UdpPort())} + command);
}

QJsonObject JsonLine(const QString& line) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    return doc.object();
}

TEST(CliMeasure, SineThroughTheProgramWithJsonAndSpectrum) {
    Sim sim;
    ASSERT_TRUE(StartQuietSim(sim));
    ASSERT_EQ(Cli(sim, {QStringLiteral("gen"), QStringLiteral("start"), QStringLiteral("--type"),
                        QStringLiteral("sine"), QStringLiteral("--vpp"), QStringLiteral("2000"),
                        QStringLiteral("--freq"), QStringLiteral("1000")})
                  .exitCode,
              0);
    QTemporaryDir dir;
    const QString fft = dir.filePath(QStringLiteral("spectrum.csv"));
    // 16K samples at 1M: 16 periods of the sine.
    const CliRun r =
        Cli(sim, {QStringLiteral("capture"), QStringLiteral("--depth"), QStringLiteral("16K"),
                  QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--measure"),
                  QStringLiteral("--json"), QStringLiteral("--fft"), fft});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.Lines();
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    // Scripts may read the fields in their order: capture, ch1, ch2, between,
    // and the measurements as the help lists them.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(R"({"capture": 1, "ch1": {"min_v": )")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(R"(}, "between": {"delay_s": )")));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject capture = JsonLine(lines[i]);
        EXPECT_EQ(capture.keys(), (QStringList{QStringLiteral("between"), QStringLiteral("capture"),
                                               QStringLiteral("ch1"), QStringLiteral("ch2")}));
        EXPECT_EQ(capture.value(QStringLiteral("capture")).toInt(), i + 1);
        const QJsonObject ch1 = capture.value(QStringLiteral("ch1")).toObject();
        EXPECT_EQ(ch1.size(), 24);
        EXPECT_NEAR(ch1.value(QStringLiteral("frequency_hz")).toDouble(), 1000, 1);
        EXPECT_NEAR(ch1.value(QStringLiteral("period_s")).toDouble(), 1e-3, 1e-6);
        EXPECT_NEAR(ch1.value(QStringLiteral("peak_to_peak_v")).toDouble(), 2.0, 0.04);
        EXPECT_NEAR(ch1.value(QStringLiteral("rms_v")).toDouble(), 2.0 / 2 / std::sqrt(2.0), 0.02);
        // CH2 is the instrument's 1 kHz test square: its steps fall between
        // two samples, so its rise time is null, not a number.
        const QJsonObject ch2 = capture.value(QStringLiteral("ch2")).toObject();
        EXPECT_TRUE(ch2.value(QStringLiteral("rise_time_s")).isNull());
        EXPECT_NEAR(ch2.value(QStringLiteral("frequency_hz")).toDouble(), 1000, 1);
        EXPECT_TRUE(capture.value(QStringLiteral("between"))
                        .toObject()
                        .value(QStringLiteral("phase_deg"))
                        .isDouble());
    }
    const QJsonObject summary = JsonLine(lines[3]);
    EXPECT_EQ(summary.value(QStringLiteral("captures")).toInt(), 3);
    EXPECT_GT(summary.value(QStringLiteral("captures_per_s")).toDouble(), 0);
    const QJsonObject frequency = summary.value(QStringLiteral("statistics"))
                                      .toObject()
                                      .value(QStringLiteral("ch1"))
                                      .toObject()
                                      .value(QStringLiteral("frequency_hz"))
                                      .toObject();
    EXPECT_EQ(frequency.value(QStringLiteral("count")).toInt(), 3);
    EXPECT_NEAR(frequency.value(QStringLiteral("mean")).toDouble(), 1000, 1);
    EXPECT_LE(frequency.value(QStringLiteral("min")).toDouble(),
              frequency.value(QStringLiteral("max")).toDouble());
    EXPECT_TRUE(frequency.value(QStringLiteral("standard_deviation")).isDouble());
    const QJsonObject rise = summary.value(QStringLiteral("statistics"))
                                 .toObject()
                                 .value(QStringLiteral("ch2"))
                                 .toObject()
                                 .value(QStringLiteral("rise_time_s"))
                                 .toObject();
    EXPECT_EQ(rise.value(QStringLiteral("count")).toInt(), 0);
    EXPECT_TRUE(rise.value(QStringLiteral("mean")).isNull());

    // The spectrum of the last capture: bins of 1M / 16384 Hz up to 500 kHz,
    // CH1's strongest next to 1 kHz.
    QFile file(fft);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 1 + 8193);
    EXPECT_EQ(rows[0], QStringLiteral("frequency_hz,ch1_vrms,ch2_vrms,ch1_dbv,ch2_dbv"));
    double peakHz = 0;
    double peak = -1;
    for (qsizetype i = 2; i < rows.size(); ++i) {  // past DC
        const QStringList cells = rows[i].split(QLatin1Char(','));
        ASSERT_EQ(cells.size(), 5) << rows[i].toStdString();
        if (cells[1].toDouble() > peak) {
            peak = cells[1].toDouble();
            peakHz = cells[0].toDouble();
        }
    }
    EXPECT_NEAR(peakHz, 1000, 1e6 / 16384);
    EXPECT_NEAR(rows.back().split(QLatin1Char(','))[0].toDouble(), 500000, 1e-6);
}

TEST(CliMeasure, SquareDutyAndTheTextTable) {
    Sim sim;
    ASSERT_TRUE(StartQuietSim(sim));
    ASSERT_EQ(Cli(sim, {QStringLiteral("gen"), QStringLiteral("start"), QStringLiteral("--type"),
                        QStringLiteral("square"), QStringLiteral("--vpp"), QStringLiteral("2000"),
                        QStringLiteral("--freq"), QStringLiteral("10000"), QStringLiteral("--duty"),
                        QStringLiteral("30")})
                  .exitCode,
              0);
    CliRun r = Cli(sim, {QStringLiteral("capture"), QStringLiteral("--depth"),
                         QStringLiteral("16K"), QStringLiteral("--count"), QStringLiteral("1"),
                         QStringLiteral("--measure"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject ch1 = JsonLine(r.Lines().value(0)).value(QStringLiteral("ch1")).toObject();
    EXPECT_NEAR(ch1.value(QStringLiteral("positive_duty_percent")).toDouble(), 30, 1);
    EXPECT_NEAR(ch1.value(QStringLiteral("negative_duty_percent")).toDouble(), 70, 1);
    EXPECT_NEAR(ch1.value(QStringLiteral("frequency_hz")).toDouble(), 10000, 10);

    // Without --json: a table per capture, the statistics, then the summary
    // lines as without --measure.
    r = Cli(sim, {QStringLiteral("capture"), QStringLiteral("--depth"), QStringLiteral("16K"),
                  QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--measure")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.Lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("capture 1 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("statistics over 2 captures")));
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QStringLiteral("captures: 2")));
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("captures_per_s: ")));
    const QStringList duty = lines.filter(QStringLiteral("  positive_duty_percent "));
    ASSERT_EQ(duty.size(), 2);
    EXPECT_NEAR(duty[0].split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1).toDouble(), 30, 1);
    // The CH2 test square's edges are steps: "—" and the reason.
    EXPECT_TRUE(lines.filter(QStringLiteral("  rise_time_s "))
                    .value(0)
                    .endsWith(QStringLiteral("— (edge faster than the sampling)")));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
