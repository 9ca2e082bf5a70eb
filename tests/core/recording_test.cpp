// Recording: whole files appear only under their final name, an hour by a
// fast clock gives the rows, rotated logs and hour folders it should, gaps
// are written where the readings stop, and a full disk or the size limit
// ends the recording with a message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "capture_file/capture_file.h"
#include "recording/recorder.h"
#include "recording/safe_file.h"
#include "support/folder_files.h"

namespace vantrel::recording {
namespace {

using namespace std::chrono_literals;

// Time stands still until a test calls Advance, so an hour passes without waiting and file names
// and gap lengths come out exact. The recorder has to see later advances, so the tests declare the
// clock before the recorder and it outlives it.
class FastClock final : public RecordClock {
  public:
    explicit FastClock(WallTime start) : now_(start) {}
    WallTime Now() const override { return now_; }
    void Advance(std::chrono::milliseconds ms) { now_ += ms; }

  private:
    WallTime now_;
};

// 2026-12-31T16:50:00Z.
WallTime At1650() {
    // Ten minutes before a full hour, so that an hour of recording falls into two hour folders of
    // unequal size.
    return WallTime(std::chrono::seconds(1798735800));
}

// Each meter gets its own whole part and a fraction that runs with i: for i = 1234, meter 2 reads
// 2.234. The modulo keeps the values within the same width however long the run is.
readings::GpioMeterBlock Reading(int i) {
    readings::GpioMeterBlock b;
    for (std::size_t m = 0; m < b.meters.size(); ++m) {
        b.meters[m] = static_cast<float>(i % 1000) * 0.001F + static_cast<float>(m);
    }
    return b;
}

// Sets only the sample rate. The capture time is not filled in here, yet the file read back in the
// hour test must carry the time of the fast clock.
capture_file::CaptureHeader Header() {
    capture_file::CaptureHeader h;
    h.sampleRateHz = 1000000;
    return h;
}

// The rows of a meter log (lines that are not comments, after the column line).
QList<QByteArray> Rows(const QByteArray& log) {
    // Splitting a log that ends in a newline leaves an empty last piece, which must not count as a
    // row. The '#' test drops the header as well as the gap marks.
    QList<QByteArray> rows;
    for (const QByteArray& line : log.split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#') && line != kMeterColumns) {
            rows << line;
        }
    }
    return rows;
}

TEST(RecordingFiles, AWholeFileCarriesPartUntilCommitted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.csv"));
    {
        // The inner block ends the file's life before the folder is listed below. Until Commit all
        // writes go to the .part name, so nobody can find a half-written file under the final one.
        PartFile file(path);
        ASSERT_TRUE(file.Open().Ok());
        ASSERT_TRUE(file.Write("time_s,").Ok());
        EXPECT_TRUE(QFile::exists(path + QStringLiteral(".part")));
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_TRUE(file.Write("ch1_v\n").Ok());
        ASSERT_TRUE(file.Commit().Ok());
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
        EXPECT_EQ(Contents(path), "time_s,ch1_v\n");
    }
    // One given up before its end leaves nothing behind.
    const QString other = dir.filePath(QStringLiteral("d.csv"));
    {
        // Destroyed without a Commit, so the destructor has to remove the .part file.
        PartFile file(other);
        ASSERT_TRUE(file.Open().Ok());
        ASSERT_TRUE(file.Write("half").Ok());
    }
    // Listing the whole folder catches both d.csv and a d.csv.part left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("c.csv")});
}

TEST(RecordingFiles, ARowTheDiskTakesOnlyInPartIsCutOffAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meters.csv"));
    AppendFile file;
    ASSERT_TRUE(file.Create(path, "# header\n").Ok());
    ASSERT_TRUE(file.Append("row 1\n").Ok());
    // A file size limit stands in for a disk with 4 bytes left: the kernel
    // writes what fits and refuses the rest.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
    // with an error instead, which is what Append has to handle.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The file holds 9 + 6 = 15 bytes, so the limit is 19 and only "row " of the next row fits.
    // Lowering just the soft limit allows it to be raised again afterwards.
    small.rlim_cur = static_cast<rlim_t>(file.Size() + 4);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteResult r = file.Append("row 2 is longer\n");
    // The limit applies to the whole process, so it is lifted before any check can write output of
    // its own.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(r.Ok());
    // The four bytes that did fit must be gone again, or the next row would continue a broken one.
    EXPECT_EQ(Contents(path), "# header\nrow 1\n");
    // The next row follows the last whole one.
    ASSERT_TRUE(file.Append("row 3\n").Ok());
    EXPECT_EQ(Contents(path), "# header\nrow 1\nrow 3\n");
}

// Runs the same hour twice, once with logs split by time alone and once with a size limit small
// enough to split them more often. Neither may lose a row or leave a gap.
TEST(Recording, AnHourByAFastClockGivesItsRowsFilesAndHourFolders) {
    // Readings and captures every 100 ms for an hour from 16:50, every 100th
    // capture kept; the logs begin every 15 minutes, or at the size limit.
    const struct {
        qint64 maxBytes;
        int expectedLogs;  // 0: more than the periods alone give
    } cases[] = {{64LL * 1024 * 1024, 5}, {200 * 1024, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxBytes);
        QTemporaryDir dir;
        FastClock clock(At1650());
        RecordOptions options;
        options.folder = dir.filePath(QStringLiteral("rec"));
        options.every = 100;
        // With no space to keep free, the result does not depend on how full the test machine's
        // disk is.
        options.keepFree = 0;
        // The first log begins at the start, 16:50, and the next ones on the quarter hours 17:00,
        // 17:15, 17:30 and 17:45, which makes five logs and not four.
        options.log.period = 15min;
        options.log.maxBytes = c.maxBytes;
        Recorder recorder(options, clock);
        ASSERT_TRUE(recorder.Start()) << recorder.StopMessage().toStdString();
        // Both values are exact in binary and in short decimal form, so they can be compared for
        // equality after the trip through the CSV.
        const std::vector<float> ch1(1024, 0.5F);
        const std::vector<float> ch2(1024, -0.25F);
        constexpr int kSteps = 36000;
        // The last step runs at 17:49:59.9, and the final advance brings the clock to exactly one
        // hour. Polling right after a reading never finds silence.
        for (int i = 0; i < kSteps; ++i) {
            recorder.AddCapture(Header(), ch1, ch2);
            recorder.AddMeters(Reading(i));
            recorder.Poll();
            clock.Advance(100ms);
        }
        EXPECT_TRUE(recorder.Recording()) << recorder.StopMessage().toStdString();
        // Taken before Stop, and still compared with the files found after it, so stopping must
        // not change the counts or the bytes.
        const RecordStats stats = recorder.Stats();
        recorder.Stop();

        EXPECT_EQ(stats.elapsed, 3600s);
        EXPECT_EQ(stats.gaps, 0);
        const QStringList logs = FilesUnder(options.folder, QStringLiteral("meters-*.csv"));
        EXPECT_EQ(stats.logFiles, logs.size());
        if (c.expectedLogs > 0) {
            EXPECT_EQ(logs.size(), c.expectedLogs);
            EXPECT_TRUE(logs.first().endsWith(QStringLiteral("meters-20261231T165000Z.csv")));
            EXPECT_TRUE(logs.last().endsWith(QStringLiteral("meters-20261231T174500Z.csv")));
        } else {
            EXPECT_GT(logs.size(), 5);
        }
        qint64 rows = 0;
        qint64 bytes = 0;
        for (const QString& log : logs) {
            const QByteArray text = Contents(log);
            EXPECT_TRUE(text.startsWith("# vantrel meter log\n")) << log.toStdString();
            // The limit is a ceiling for the whole file, header included, so a new log has to
            // begin before a row would cross it.
            EXPECT_LE(text.size(), c.maxBytes);
            for (const QByteArray& row : Rows(text)) {
                // Eight commas separate the time and the eight meters.
                EXPECT_EQ(row.count(','), 8) << row.toStdString();
                ++rows;
            }
            bytes += text.size();
        }
        // Each reading is found exactly once over all the logs, so none is lost or doubled where
        // one log ends and the next begins.
        EXPECT_EQ(rows, kSteps);

        EXPECT_EQ(stats.captureFiles, kSteps / 100);
        // The first capture and every hundredth after it are kept, one each 10 s. 16:50:00 to
        // 16:59:50 gives 60 files, and the 50 minutes from 17:00 give 300.
        EXPECT_EQ(FilesUnder(options.folder + QStringLiteral("/20261231T16Z"),
                             QStringLiteral("capture-*.csv"))
                      .size(),
                  60);
        EXPECT_EQ(FilesUnder(options.folder + QStringLiteral("/20261231T17Z"),
                             QStringLiteral("capture-*.csv"))
                      .size(),
                  300);
        EXPECT_TRUE(FilesUnder(options.folder, QStringLiteral("*.part")).isEmpty());
        const QStringList kept = FilesUnder(options.folder, QStringLiteral("capture-*.csv"));
        ASSERT_FALSE(kept.isEmpty());
        const auto read = capture_file::ReadCaptureFile(kept.last());
        ASSERT_TRUE(read.capture) << read.error.toStdString();
        EXPECT_EQ(read.capture->ch1, ch1);
        // The last kept capture is step 35900, which is 3590 s after the start.
        EXPECT_EQ(read.capture->header.capturedUtc,
                  QDateTime::fromString(QStringLiteral("2026-12-31T17:49:50Z"), Qt::ISODate));
        for (const QString& file : kept) {
            bytes += QFile(file).size();
        }
        // The byte count covers logs and captures together, as they are on disk.
        EXPECT_EQ(stats.bytes, bytes);
    }
}

// Two kinds of gap. Silence is noticed by Poll once 2 s have passed and is dated back to the last
// reading, while a lost link opens a gap at the moment it is reported. In both cases the next
// reading closes the gap before its own row is written.
TEST(Recording, SilenceAndALostLinkAreGapsAndRowsFollowThem) {
    QTemporaryDir dir;
    FastClock clock(At1650());
    RecordOptions options;
    options.folder = dir.path();
    options.keepFree = 0;
    Recorder recorder(options, clock);
    ASSERT_TRUE(recorder.Start());
    recorder.AddMeters(Reading(1));
    // 1.9 s and then 0.1 s more put the two polls on either side of the 2 s limit.
    clock.Advance(1900ms);
    recorder.Poll();  // not silent long enough yet
    clock.Advance(100ms);
    recorder.Poll();
    recorder.Poll();  // one gap, however often it is looked at
    // The reading comes at 16:50:05, so the gap lasts the full 5 s since the last reading, not the
    // 3 s since it was noticed.
    clock.Advance(3s);
    recorder.AddMeters(Reading(2));
    clock.Advance(100ms);
    recorder.LinkLost(QStringLiteral("the port was lost"));
    recorder.Poll();
    clock.Advance(500ms);
    recorder.AddMeters(Reading(3));
    EXPECT_EQ(recorder.Stats().gaps, 2);
    recorder.Stop();

    const QStringList logs = FilesUnder(dir.path(), QStringLiteral("meters-*.csv"));
    ASSERT_EQ(logs.size(), 1);
    QList<QByteArray> lines = Contents(logs[0]).split('\n');
    // Takes the empty piece after the final newline off the list, so that the last seven entries
    // are real lines.
    ASSERT_EQ(lines.takeLast(), QByteArray());  // the file ends with a whole line
    ASSERT_GE(lines.size(), 7);
    // Counting from the end keeps the check independent of the length of the header.
    const QList<QByteArray> tail = lines.mid(lines.size() - 7);
    const QList<QByteArray> prefixes = {"2026-12-31T16:50:00.000Z,",
                                        "# gap from 2026-12-31T16:50:00.000Z: no reading for 2.0 s",
                                        "# gap end 2026-12-31T16:50:05.000Z: 5.000 s without",
                                        "2026-12-31T16:50:05.000Z,",
                                        "# gap from 2026-12-31T16:50:05.100Z: the port was lost",
                                        "# gap end 2026-12-31T16:50:05.600Z: 0.500 s without",
                                        "2026-12-31T16:50:05.600Z,"};
    for (int i = 0; i < prefixes.size(); ++i) {
        EXPECT_TRUE(tail[i].startsWith(prefixes[i])) << tail[i].toStdString();
    }
}

TEST(Recording, AFullDiskOrTheSizeLimitStopsItWithAMessage) {
    const std::vector<float> samples(1024, 1.0F);
    {
        // The disk counts as full when less than the space to keep is free.
        QTemporaryDir dir;
        FastClock clock(At1650());
        RecordOptions options;
        options.folder = dir.path();
        // More than any disk has free, so the start itself has to fail.
        options.keepFree = std::numeric_limits<qint64>::max() / 2;
        Recorder recorder(options, clock);
        EXPECT_FALSE(recorder.Start());
        EXPECT_TRUE(recorder.StopMessage().startsWith(
            QStringLiteral("recording stopped: the disk is full (")))
            << recorder.StopMessage().toStdString();
        recorder.AddCapture(Header(), samples, samples);
        // The pattern has no ending, so it would catch a .part file as well.
        EXPECT_TRUE(FilesUnder(dir.path(), QStringLiteral("capture-*")).isEmpty());
    }
    QTemporaryDir dir;
    FastClock clock(At1650());
    RecordOptions options;
    options.folder = dir.path();
    options.keepFree = 0;
    // 102400 bytes are about 0.098 MB, which the message shows as 0.1.
    options.maxBytes = 100 * 1024;
    Recorder recorder(options, clock);
    ASSERT_TRUE(recorder.Start());
    int added = 0;
    // The bound of 100 ends the loop even if the recorder never stops by itself. The check after
    // the loop then reports it.
    for (; added < 100 && recorder.Recording(); ++added) {
        recorder.AddCapture(Header(), samples, samples);
        recorder.AddMeters(Reading(added));
        clock.Advance(10ms);
    }
    EXPECT_FALSE(recorder.Recording());
    EXPECT_LT(added, 100);
    EXPECT_EQ(recorder.StopMessage(),
              QStringLiteral("recording stopped: %1 MB recorded, the limit is 0.1 MB")
                  .arg(static_cast<double>(recorder.Stats().bytes) / (1024.0 * 1024.0), 0, 'f', 1));
    // The limit is never overstepped, so whatever would cross it is not kept.
    EXPECT_LE(recorder.Stats().bytes, options.maxBytes);
    const int files = recorder.Stats().captureFiles;
    // After the stop, further captures and readings are ignored: the count stays as it was and
    // matches the files in the folder.
    recorder.AddCapture(Header(), samples, samples);
    recorder.AddMeters(Reading(0));
    EXPECT_EQ(recorder.Stats().captureFiles, files);
    EXPECT_EQ(FilesUnder(dir.path(), QStringLiteral("capture-*.csv")).size(), files);
}

}  // namespace
}  // namespace vantrel::recording
