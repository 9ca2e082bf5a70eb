// The waveform generator: its ten registers at 0x0100, written with 10H and
// sent at once, and the on/off rules of "开始输出" and "停止输出".
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QCoreApplication>
#include <QString>

#include "registers/register_map.h"

namespace vantrel::outputs {

using GeneratorWords = std::array<std::uint16_t, reg::kGeneratorCount>;

inline constexpr int kWaveTypeCount = 4;  // none, sine, square, triangle

// The texts of the six boxes. The wave type is the selected index of the
// type box: -1 when a typed text matches no item, which is sent as 255.
struct GeneratorSettings {
    int waveTypeIndex = 1;
    QString amplitude;  // peak-to-peak, mV
    QString offset;     // mV
    QString frequency;  // Hz
    QString duty;       // percent
    QString count;      // "无限（循环输出）" or a number of waves
};

// The boxes as the window fills them at start (the lists' selected items):
// what the command line and the station send when asked for no more.
GeneratorSettings GeneratorSettingsAtStart();

// The words to send, or a message saying which box is wrong (nothing is
// sent then).
struct GeneratorBlock {
    std::optional<GeneratorWords> words;
    QString error;
};

// A level outside signed 16 bits, a frequency or count outside unsigned 32
// bits and a duty above 100 % are refused: their lower bits would drive the
// output somewhere the user never asked for.
GeneratorBlock BuildGeneratorBlock(const GeneratorSettings& settings, bool run);

// The index of a wave type named "none", "sine", "square" or "triangle".
std::optional<int> WaveTypeIndexForName(const QString& name);

// BoxChanged is every keystroke or chosen item; BoxDone is Enter in a box
// or the focus leaving it.
enum class GeneratorEvent { Start, Stop, BoxChanged, BoxDone };

// The output state kept with the state label: "开始输出" turns it on and
// sends with run flag 1, "停止输出" turns it off and sends the same settings
// with run flag 0, and a change of any box re-sends only while it is on.
//
// Stopping never fails for a box the user is still typing into: with a box
// that cannot be sent, "停止输出" sends the block last sent with run flag 0.
// While on, a keystroke that leaves a box without a usable number (a lone
// minus sign, an emptied box) sends nothing and says nothing; the message
// comes when the user is done with the box and it still cannot be sent.
class WaveOutput {
  public:
    // What `event` sends, if anything, or the message shown instead. The
    // state changes only when the block is handed to Sent.
    GeneratorBlock Handle(GeneratorEvent event, const GeneratorSettings& settings) const;
    // The link took `words`: the state follows their run flag.
    void Sent(const GeneratorWords& words);
    bool IsOn() const { return on_; }
    // The state label's text.
    const QString& Caption() const { return caption_; }

  private:
    bool on_ = false;
    QString caption_ = QCoreApplication::translate("Outputs", "输出关闭");
    // Before any block was sent a stop still needs one: no wave, levels 0.
    GeneratorWords lastSent_{1};
};

}  // namespace vantrel::outputs
