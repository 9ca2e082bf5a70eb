/*
 * Gives typed access to the calibration words, computes their defaults and moves them to and from
 * a text file. Most groups store points as pairs of floats, the two DAC groups as pairs of signed
 * 16-bit words; Floats and Shorts unpack these into PointSets for the mapping functions. Defaults
 * asks the nominal front end for the raw value at chosen physical points and writes it in the same
 * layout, so the readers and Defaults must change together.
 */
#include "calibration.h"

#include <QFile>
#include <QSaveFile>

#include "frame/modbus_frame.h"
#include "frontend.h"

namespace vantrel::sim {
namespace {

// Turns a register address into an index into words, which starts at the first calibration
// register.
constexpr int Word(std::uint16_t reg) {
    return reg - reg::kCalibTable;
}

constexpr char kStateHeader[] = "vantrel-sim state 1";
constexpr char kCalibKey[] = "calib ";

// The physical points at which the defaults are taken, per 4-point input.
constexpr std::array<double, 4> kLoadCurr120{0.0, 40.0, 80.0, 120.0};
constexpr std::array<double, 4> kLoadCurr1200{0.0, 400.0, 800.0, 1200.0};
constexpr std::array<double, 4> kTvccCurr{0.0, 100.0, 200.0, 300.0};
constexpr std::array<double, 4> kNtc{0.0, 0.02, 10.0, 100.0};
constexpr std::array<int, 4> kDacVoltCodes{500, 1500, 2500, 3500};
constexpr std::array<int, 4> kDacCurrCodes{300, 800, 2500, 3500};
constexpr std::array<int, 2> kTvccSettings{127, 36};

int InputWord(CalibInput input) {
    switch (input) {
        case CalibInput::LoadVolt:
            return Word(reg::kCalibLoadVolt);
        case CalibInput::LoadCurr120mA:
            return Word(reg::kCalibLoadCurr1);
        case CalibInput::LoadCurr1200mA:
            return Word(reg::kCalibLoadCurr2);
        case CalibInput::TvccVolt:
            return Word(reg::kCalibTvccVolt);
        case CalibInput::TvccCurr:
            return Word(reg::kCalibTvccCurr);
        case CalibInput::NtcRes:
            return Word(reg::kCalibNtcRes);
    }
    return 0;
}

// The two voltage inputs are described by two points, the others by four. Defaults must fill as
// many points as are read here.
int InputPoints(CalibInput input) {
    return input == CalibInput::LoadVolt || input == CalibInput::TvccVolt ? 2 : 4;
}

}  // namespace

// A float takes two neighbouring words, so word + 1 must still be inside the table. SetFloat
// writes the halves in the same order.
float CalibTable::FloatAt(int word) const {
    return frame::WordsToFloat(words[word], words[word + 1]);
}

void CalibTable::SetFloat(int word, float value) {
    const auto halves = frame::FloatToWords(value);
    words[word] = halves[0];
    words[word + 1] = halves[1];
}

// A point takes four words, x in the first two and y in the next two: point 2 has x at word + 8
// and y at word + 10. At most four points fit a PointSet.
PointSet CalibTable::Floats(int word, int points) const {
    PointSet p;
    p.count = points;
    for (int i = 0; i < points; ++i) {
        p.x[i] = FloatAt(word + 4 * i);
        p.y[i] = FloatAt(word + 4 * i + 2);
    }
    return p;
}

PointSet CalibTable::Shorts(int word) const {
    PointSet p;
    p.count = 4;
    for (int i = 0; i < 4; ++i) {
        // The cast through a signed type restores negative values: the word 0xFC18 reads as -1000,
        // not 64536.
        p.x[i] = static_cast<std::int16_t>(words[word + 2 * i]);
        p.y[i] = static_cast<std::int16_t>(words[word + 2 * i + 1]);
    }
    return p;
}

// A range takes eight words, two points of four, so range 3 starts 24 words into its channel's
// group. The range is not checked and must be 0 to 7.
PointSet CalibTable::Channel(int channel, int range) const {
    const int base = channel == 0 ? Word(reg::kCalibCh1) : Word(reg::kCalibCh2);
    return Floats(base + 8 * range, 2);
}

PointSet CalibTable::Input(CalibInput input) const {
    return Floats(InputWord(input), InputPoints(input));
}

PointSet CalibTable::TvccSet() const {
    return Floats(Word(reg::kCalibTvccSet), 2);
}

PointSet CalibTable::DacVoltage() const {
    return Shorts(Word(reg::kCalibDac10V));
}

PointSet CalibTable::DacCurrent() const {
    return Shorts(Word(reg::kCalibDac20mA));
}

CalibTable CalibTable::Defaults() {
    const Frontend hw = Frontend::Nominal();
    CalibTable t;
    for (int ch = 0; ch < 2; ++ch) {
        const int base = ch == 0 ? Word(reg::kCalibCh1) : Word(reg::kCalibCh2);
        for (int r = 0; r < 8; ++r) {
            // Each range gets a line through zero and its nominal full scale, so range 3 is
            // described by the raw values at 0 V and 1.6 V.
            const double full = NominalFullScale(r);
            t.SetFloat(base + 8 * r, static_cast<float>(hw.ChannelRaw(ch, r, 0.0)));
            t.SetFloat(base + 8 * r + 2, 0.0F);
            t.SetFloat(base + 8 * r + 4, static_cast<float>(hw.ChannelRaw(ch, r, full)));
            t.SetFloat(base + 8 * r + 6, static_cast<float>(full));
        }
    }
    // Writes one group of float points. The physical value is stored as y and what raw computes
    // from it as x, the order in which Floats reads them back.
    auto points = [&t](int word, const auto& values, auto raw) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            t.SetFloat(word + 4 * static_cast<int>(i), static_cast<float>(raw(values[i])));
            t.SetFloat(word + 4 * static_cast<int>(i) + 2, static_cast<float>(values[i]));
        }
    };
    points(Word(reg::kCalibLoadVolt), std::array<double, 2>{0.0, 10.0},
           [&](double v) { return hw.LoadVoltRaw(v); });
    points(Word(reg::kCalibLoadCurr1), kLoadCurr120,
           [&](double v) { return hw.LoadCurrRaw(0, v); });
    points(Word(reg::kCalibLoadCurr2), kLoadCurr1200,
           [&](double v) { return hw.LoadCurrRaw(1, v); });
    points(Word(reg::kCalibTvccVolt), std::array<double, 2>{0.0, 5.0},
           [&](double v) { return hw.TvccVoltRaw(v); });
    points(Word(reg::kCalibTvccCurr), kTvccCurr, [&](double v) { return hw.TvccCurrRaw(v); });
    points(Word(reg::kCalibNtcRes), kNtc, [&](double v) { return hw.NtcRaw(v); });

    // The output groups pair a raw setting with what the output gives there.
    for (std::size_t i = 0; i < kTvccSettings.size(); ++i) {
        const int w = Word(reg::kCalibTvccSet) + 4 * static_cast<int>(i);
        // Here the setting is the raw side, so x falls from 127 to 36; the mapping accepts keys in
        // either order.
        t.SetFloat(w, static_cast<float>(kTvccSettings[i]));
        t.SetFloat(w + 2, static_cast<float>(hw.TvccVolts(kTvccSettings[i])));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const int v = Word(reg::kCalibDac10V) + 2 * static_cast<int>(i);
        t.words[v] = static_cast<std::uint16_t>(kDacVoltCodes[i]);
        // Rounds to the nearest whole unit, then passes through a signed type so that a negative
        // output keeps its bit pattern for Shorts to read back.
        t.words[v + 1] = static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lround(hw.DacMillivolts(kDacVoltCodes[i]))));
        const int c = Word(reg::kCalibDac20mA) + 2 * static_cast<int>(i);
        t.words[c] = static_cast<std::uint16_t>(kDacCurrCodes[i]);
        t.words[c + 1] = static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lround(hw.DacMicroamps(kDacCurrCodes[i]))));
    }
    return t;
}

bool CalibTable::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    // The file is tiny; a bound keeps a wrong path (a device, a huge file)
    // from being read whole.
    const QByteArray text = file.read(64 * 1024);
    for (const QByteArray& line : text.split('\n')) {
        // The header and other lines without the key are passed over; the first line with it
        // decides the result.
        if (!line.startsWith(kCalibKey)) {
            continue;
        }
        // sizeof counts the closing zero of the key, so one is taken off to start right behind the
        // space.
        const QByteArray bytes = QByteArray::fromHex(line.mid(sizeof(kCalibKey) - 1).trimmed());
        // Checked before the first word is stored, so a short or overlong line leaves the table as
        // it was.
        if (bytes.size() != 2 * kWords) {
            return false;
        }
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        for (int i = 0; i < kWords; ++i) {
            words[i] = frame::ReadU16BE(p + 2 * i);
        }
        return true;
    }
    return false;
}

bool CalibTable::Save(const QString& path) const {
    QByteArray bytes(2 * kWords, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    for (int i = 0; i < kWords; ++i) {
        // High byte first, whatever the host's byte order, to match the reading in Load.
        frame::WriteU16BE(words[i], p + 2 * i);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save keeps the previous state. The results of the writes need no check of their own, as
    // commit fails after a write error.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return false;
    }
    file.write(kStateHeader);
    file.write("\n");
    file.write(kCalibKey);
    file.write(bytes.toHex());
    file.write("\n");
    return file.commit();
}

}  // namespace vantrel::sim
