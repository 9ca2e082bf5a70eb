// The capture file: one capture of both channels as CSV with a commented
// header, written by the window, the command line and the recorder, and read
// back by the window. The layout is described in docs/capture-format.md.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;

namespace vantrel::capture_file {

// The first line of every capture file; the number is the layout's version.
inline constexpr char kFormatLine[] = "# format: vantrel-capture 1";
inline constexpr char kColumnsLine[] = "time_s,ch1_v,ch2_v";
// The program and version written into files this build makes.
inline constexpr char kProgramVersion[] = "vantrel V0.3";
// No capture holds more samples per channel than the window's buffers.
inline constexpr int kMaxDepth = 262144;

// What is known about a capture besides its samples. Empty texts and absent
// numbers are not known to the writer (the command line does not read the
// panel of the window) and are written as "unknown".
struct CaptureHeader {
    QString program = QString::fromLatin1(kProgramVersion);
    QString cpuId;                // the instrument's CPU ID in hex, when known
    QDateTime capturedUtc;        // when the capture arrived, in UTC
    int sampleRateHz = 0;         // required, > 0
    QString mode;                 // "scope", "high_side_current", "multi_channel"
    std::optional<int> ch1Range;  // index into the input ranges, 0..7
    std::optional<int> ch2Range;
    QString ch1Coupling;  // "DC" or "AC"
    QString ch2Coupling;
    QString triggerMode;                 // "auto", "normal", "single"
    QString triggerChannel;              // "CH1", "CH2"
    QString triggerEdge;                 // "falling", "rising"
    std::optional<int> triggerLevel;     // 0..65535
    std::optional<int> triggerPosition;  // 0..100
    QString generator;                   // the generator's settings in one line, e.g. "off"
};

struct Capture {
    CaptureHeader header;
    std::vector<float> ch1;  // both channels hold the same number of samples
    std::vector<float> ch2;
};

// The whole file for one capture: header, column line, one row per sample
// (time in seconds from the first sample, then both samples, each as the
// shortest text that reads back as the same number). The depth written is
// the length of the shorter channel.
QByteArray FormatCapture(const CaptureHeader& header, std::span<const float> ch1,
                         std::span<const float> ch2);

// Writes FormatCapture's text to `out`; false, with `error` set, when the
// device takes less than all of it. Flushing, committing or renaming the
// file is the caller's (a QSaveFile, or a ".part" name renamed when done).
bool WriteCapture(QIODevice& out, const CaptureHeader& header, std::span<const float> ch1,
                  std::span<const float> ch2, QString* error = nullptr);

struct ReadResult {
    std::optional<Capture> capture;  // set when the file is a whole capture
    QString error;                   // otherwise why not, for the user
};

// Reads a capture file back. Refuses, with a reason naming the line, a file
// that is not one (no format line, another version, other columns), a header
// without a sample rate or depth, a row that is not three numbers, rows
// whose count differs from the depth, and times that do not follow the rate.
ReadResult ParseCapture(const QByteArray& text);
ReadResult ReadCapture(QIODevice& in);
// Opens and reads the file at `path`.
ReadResult ReadCaptureFile(const QString& path);

// Header texts for the capture settings' list indices (empty for an index
// outside the list), as written in the file.
QString ModeText(int modeIndex);
QString TriggerModeText(int index);
QString TriggerChannelText(int index);
QString TriggerEdgeText(int index);

}  // namespace vantrel::capture_file
