// The capture file: samples come back bit for bit with their header, a plain
// CSV reader that skips comments sees the columns, and anything that is not a
// whole capture is refused with the line that shows it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include <QBuffer>

#include "capture_file/capture_file.h"

namespace vantrel::capture_file {
namespace {

// Fills the header with values that are easy to lose. CH2 range 0 and trigger position 0 are real
// settings and must not be taken for unknown, and the time has milliseconds that must survive.
CaptureHeader FullHeader() {
    CaptureHeader h;
    h.cpuId = QStringLiteral("3F001A220B513337353030FF");
    h.capturedUtc = QDateTime(QDate(2026, 12, 31), QTime(16, 5, 7, 250), Qt::UTC);
    h.sampleRateHz = 2000000;
    h.mode = ModeText(0);
    h.ch1Range = 3;
    h.ch2Range = 0;
    h.ch1Coupling = QStringLiteral("DC");
    h.ch2Coupling = QStringLiteral("AC");
    h.triggerMode = TriggerModeText(1);
    h.triggerChannel = TriggerChannelText(1);
    h.triggerEdge = TriggerEdgeText(1);
    h.triggerLevel = 65535;
    h.triggerPosition = 0;
    h.generator = QStringLiteral("sine 1000 Hz 2000 mVpp 50 %");
    return h;
}

// Values whose shortest text is long, tiny, negative zero and not finite.
std::vector<float> Awkward(int n, float seed) {
    // n must be at least 6, because elements 1 to 5 are overwritten below.
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) {
        v[i] = seed * std::sin(static_cast<float>(i) * 0.37F) / 3.0F;
    }
    // Equal to 0.0 in a float comparison, so a lost sign shows up just when the bits are compared.
    v[1] = -0.0F;
    v[2] = std::numeric_limits<float>::denorm_min();
    v[3] = std::numeric_limits<float>::max();
    v[4] = std::numeric_limits<float>::infinity();
    v[5] = -std::numeric_limits<float>::infinity();
    return v;
}

// Compares bit patterns instead of values, which tells -0 from 0. The size check must be fatal
// because b is indexed by the length of a. A fatal failure here leaves this helper but not the
// test that called it.
void ExpectSameBits(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a[i]), std::bit_cast<std::uint32_t>(b[i])) << i;
    }
}

TEST(CaptureFile, RoundTripsSamplesBitForBitWithTheHeader) {
    const std::vector<float> ch1 = Awkward(1024, 7.0F);
    // Another seed than for CH1, so swapped columns would not pass.
    const std::vector<float> ch2 = Awkward(1024, -0.3F);
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    ASSERT_TRUE(WriteCapture(device, FullHeader(), ch1, ch2));
    const QByteArray text = device.data();
    // The format line must come first, with the program line right after it.
    EXPECT_TRUE(text.startsWith("# format: vantrel-capture 1\n# program: vantrel V0.3\n"));
    // The leading line break ties each text to the start of a line. The last two cover the time
    // column: row 0 is at 0, and row 1 at 1 / 2000000 s, written as 5e-07.
    for (const char* line :
         {"\n# captured_utc: 2026-12-31T16:05:07.250Z\n", "\n# sample_rate_hz: 2000000\n",
          "\n# depth: 1024\n", "\n# ch1_range: 3 (+-1.6V)\n", "\n# trigger_edge: rising\n",
          "\n# trigger_position: 0\n", "\ntime_s,ch1_v,ch2_v\n0,", "\n5e-07,"}) {
        EXPECT_TRUE(text.contains(line)) << line;
    }

    // Writing left the position at the end of the buffer, where a reader would find nothing.
    device.seek(0);
    const ReadResult back = ReadCapture(device);
    // Fatal, because the lines below dereference the capture. The reader's own error is printed as
    // the reason.
    ASSERT_TRUE(back.capture) << back.error.toStdString();
    ExpectSameBits(back.capture->ch1, ch1);
    ExpectSameBits(back.capture->ch2, ch2);
    const CaptureHeader& h = back.capture->header;
    const CaptureHeader want = FullHeader();
    // FullHeader does not set the program, so this is compared with the literal text instead of
    // the wanted header.
    EXPECT_EQ(h.program, QStringLiteral("vantrel V0.3"));
    EXPECT_EQ(h.cpuId, want.cpuId);
    EXPECT_EQ(h.capturedUtc, want.capturedUtc);
    EXPECT_EQ(h.sampleRateHz, 2000000);
    EXPECT_EQ(h.mode, QStringLiteral("scope"));
    // The file says "3 (+-1.6V)". The reader takes the number and leaves the voltage text, which
    // is there for people.
    EXPECT_EQ(h.ch1Range, 3);
    EXPECT_EQ(h.ch2Range, 0);
    EXPECT_EQ(h.ch2Coupling, QStringLiteral("AC"));
    EXPECT_EQ(h.triggerMode, QStringLiteral("normal"));
    EXPECT_EQ(h.triggerChannel, QStringLiteral("CH2"));
    EXPECT_EQ(h.triggerLevel, 65535);
    EXPECT_EQ(h.triggerPosition, 0);
    EXPECT_EQ(h.generator, want.generator);
}

TEST(CaptureFile, WhatTheWriterDoesNotKnowIsUnknownAndStaysUnknown) {
    CaptureHeader h;
    // The rate is the one field that cannot stay unknown here: the time column is computed from
    // it, and the reader refuses a file without it.
    h.sampleRateHz = 100;
    const std::vector<float> samples = {1.5F, 2.5F};
    const QByteArray text = FormatCapture(h, samples, samples);
    EXPECT_TRUE(text.contains("\n# cpu_id: unknown\n# captured_utc: unknown\n"));
    EXPECT_TRUE(text.contains("\n# ch1_range: unknown\n"));
    EXPECT_TRUE(text.contains("\n# trigger_level: unknown\n"));
    // At 100 Hz the second row is at 1 / 100 = 0.01 s. The last row ends with a line break too.
    EXPECT_TRUE(text.endsWith("\ntime_s,ch1_v,ch2_v\n0,1.5,1.5\n0.01,2.5,2.5\n"));
    const ReadResult back = ParseCapture(text);
    ASSERT_TRUE(back.capture) << back.error.toStdString();
    // The word "unknown" is turned back into an empty field and is not kept as if it were an ID.
    EXPECT_TRUE(back.capture->header.cpuId.isEmpty());
    EXPECT_FALSE(back.capture->header.capturedUtc.isValid());
    EXPECT_FALSE(back.capture->header.ch1Range);
    EXPECT_FALSE(back.capture->header.triggerLevel);
}

TEST(CaptureFile, APlainCsvReaderSkippingCommentsSeesTheColumns) {
    CaptureHeader h;
    h.sampleRateHz = 1000;
    const std::vector<float> ch1 = {0.25F, -1.0F, 3.0F};
    const std::vector<float> ch2 = {9.0F, 8.0F, 7.0F};
    QList<QByteArray> rows;
    // The text ends with a line break, so the split leaves an empty last piece, which the filter
    // below drops together with the header.
    for (const QByteArray& line : FormatCapture(h, ch1, ch2).split('\n')) {
        if (!line.startsWith('#') && !line.isEmpty()) {
            rows << line;
        }
    }
    EXPECT_EQ(rows,
              (QList<QByteArray>{"time_s,ch1_v,ch2_v", "0,0.25,9", "0.001,-1,8", "0.002,3,7"}));
}

TEST(CaptureFile, EditedLineEndsAndCommentsAmongTheRowsStillRead) {
    CaptureHeader h;
    h.sampleRateHz = 1000;
    const std::vector<float> ch = {1.0F, 2.0F, 3.0F};
    QByteArray text = FormatCapture(h, ch, ch);
    // Puts a comment and a blank line before the second row. This has to come before the next
    // replacement, so that the added lines get the same CR LF ends as the rest.
    text.replace("\n0.001,", "\n# a note\n\n0.001,");
    text.replace("\n", "\r\n");
    const ReadResult back = ParseCapture(text);
    ASSERT_TRUE(back.capture) << back.error.toStdString();
    EXPECT_EQ(back.capture->ch1, ch);
}

TEST(CaptureFile, RefusesWhatIsNotAWholeCaptureAndSaysWhere) {
    CaptureHeader h;
    h.sampleRateHz = 1000;
    const std::vector<float> ch = {1.0F, 2.0F, 3.0F};
    const QByteArray good = FormatCapture(h, ch, ch);
    // Builds a broken file from the good one by replacing a text wherever it occurs. If the
    // pattern no longer matches the format, the file stays good, parses, and fails its case
    // instead of passing unnoticed.
    const auto edit = [&](const char* from, const char* to) {
        QByteArray t = good;
        t.replace(from, to);
        return t;
    };
    const struct {
        const char* name;
        QByteArray text;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a capture file"},
        {"foreign csv", "time,a,b\n0,1,2\n", "not a capture file of this program"},
        {"another version", edit("vantrel-capture 1", "vantrel-capture 2"), "another version (2)"},
        {"no rate", edit("# sample_rate_hz: 1000\n", ""), "no sample rate"},
        {"rate zero", edit("sample_rate_hz: 1000", "sample_rate_hz: 0"), "sample rate"},
        {"depth too big", edit("depth: 3", "depth: 262145"), "depth is not 1 to 262144"},
        {"other columns", edit("time_s,ch1_v,ch2_v", "time_us,ch1,ch2"), "columns are not"},
        {"no columns", "# format: vantrel-capture 1\n# depth: 1\n", "no column line"},
        {"two cells", edit("\n0.001,2,2\n", "\n0.001,2\n"), "line 20: not three numbers"},
        {"a word", edit("\n0.001,2,2\n", "\n0.001,two,2\n"), "line 20: not three numbers"},
        {"trailing junk", edit("\n0.001,2,2\n", "\n0.001,2,2x\n"), "line 20: not three numbers"},
        {"cut short", edit("0.002,3,3\n", ""), "2 rows where the depth is 3"},
        {"a row too many", good + "0.003,4,4\n", "line 22: more rows than the depth"},
        {"time off the rate", edit("0.001,2,2", "0.0011,2,2"), "line 20: the time does not"},
    };
    for (const auto& c : cases) {
        const ReadResult r = ParseCapture(c.text);
        EXPECT_FALSE(r.capture) << c.name;
        // The reason is just a part of the message, so the wording around it may change freely.
        EXPECT_TRUE(r.error.contains(QLatin1String(c.reason)))
            << c.name << ": " << r.error.toStdString();
    }
}

}  // namespace
}  // namespace vantrel::capture_file
