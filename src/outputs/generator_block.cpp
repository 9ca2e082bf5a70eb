/*
 * Turns the generator page's texts into one block of register words, and decides which page events
 * send it. BuildGeneratorBlock is all or nothing: one bad box or level yields a message and no
 * words. WaveOutput::Handle applies the event's rules to that result but changes no state; the
 * caller reports words that went out through Sent, and later events depend on that record.
 */
#include "outputs/generator_block.h"

#include <limits>

#include <QCoreApplication>

#include "outputs/output_lists.h"
#include "text/number_text.h"

namespace vantrel::outputs {
namespace {

// The limits are 64-bit, like the values read, so range tests and sums of 32-bit inputs cannot
// overflow.
constexpr std::int64_t kS16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kS16Max = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kS32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kS32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kDutyMax = 100;  // percent
constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// An unset value stops the build, and its error becomes the block's message.
struct Field {
    std::optional<std::int64_t> value;
    QString error;
};

// One box's integer within [min, max]; `name` is the box's label.
Field ReadBox(const QString& text, const QString& name, std::int64_t min, std::int64_t max) {
    text::IntegerRule rule;
    rule.min = min;
    rule.max = max;
    // The whole sentence is translated; the reader fills in the text and the
    // range ("%1" to "%3" of its own).
    rule.notNumberMessage = QCoreApplication::translate("Outputs", "%1：“%2”不是整数，未发送")
                                .arg(name, QStringLiteral("%1"));
    // All places are filled in one arg() call: chained calls would replace the "%1" just put back
    // for the reader.
    rule.outOfRangeMessage =
        QCoreApplication::translate("Outputs", "%1：%2 超出范围（%3 到 %4），未发送")
            .arg(name, QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("%3"));
    const text::NumberRead<std::int64_t> v = text::ReadInteger(text, rule);
    return {v.value, v.error};
}

Field ReadCount(const QString& text) {
    // The list's first item is matched as text before any number is read, and stands for a count
    // of 0.
    if (text == CountList().items.front()) {
        return {0, {}};
    }
    return ReadBox(text, QCoreApplication::translate("Outputs", "波形个数"), 0, kU32Max);
}

// High and Low split a 32-bit value over two registers: 100000 becomes 1 and 34464. Low also
// stores a negative level in two's complement, -50 as 65486.
std::uint16_t High(std::int64_t v) {
    return static_cast<std::uint16_t>(v >> 16);
}
std::uint16_t Low(std::int64_t v) {
    return static_cast<std::uint16_t>(v);
}

}  // namespace

GeneratorBlock BuildGeneratorBlock(const GeneratorSettings& s, bool run) {
    // Amplitude and offset are taken as 32-bit numbers, as the boxes always
    // did; the levels made from them must then fit their signed registers.
    const Field amplitude = ReadBox(
        s.amplitude, QCoreApplication::translate("Outputs", "幅度Vpp(mV)"), kS32Min, kS32Max);
    const Field offset =
        ReadBox(s.offset, QCoreApplication::translate("Outputs", "直流偏移(mV)"), kS32Min, kS32Max);
    const Field frequency =
        ReadBox(s.frequency, QCoreApplication::translate("Outputs", "频率(Hz)"), 0, kU32Max);
    const Field duty =
        ReadBox(s.duty, QCoreApplication::translate("Outputs", "占空比"), 0, kDutyMax);
    const Field count = ReadCount(s.count);
    // The boxes are tested in this order, and the first bad one alone is reported.
    for (const Field* f : {&amplitude, &offset, &frequency, &duty, &count}) {
        if (!f->value) {
            return {std::nullopt, f->error};
        }
    }
    // Each half is truncated toward zero on its own: 101 mV gives -50 / +50.
    const std::int64_t high = *offset.value + *amplitude.value / 2;
    // An amplitude of 101 with offset 20 gives low -30 and high 70. The negation is done in 64
    // bits, so even the smallest 32-bit amplitude can be negated.
    const std::int64_t low = *offset.value + (-*amplitude.value) / 2;
    // Both levels are tested against both limits because a negative amplitude swaps them: -100 at
    // offset 0 gives low 50 and high -50.
    if (low < kS16Min || low > kS16Max || high < kS16Min || high > kS16Max) {
        return {std::nullopt,
                QCoreApplication::translate(
                    "Outputs",
                    "输出电平超出范围：低电平 %1 mV、高电平 %2 mV，须在 %3 到 %4 mV 之间，未发送")
                    .arg(low)
                    .arg(high)
                    .arg(kS16Min)
                    .arg(kS16Max)};
    }
    // Starts as all zeros, so a register not set below is written as 0.
    GeneratorWords w{};
    w[0] = 1;
    w[reg::kGenWaveType - reg::kGeneratorBlock] =
        static_cast<std::uint8_t>(s.waveTypeIndex);  // -1 (typed text) becomes 255
    w[reg::kGenLowLevel - reg::kGeneratorBlock] = Low(low);
    w[reg::kGenHighLevel - reg::kGeneratorBlock] = Low(high);
    // The high word goes to the lower register, for the frequency and the count alike.
    w[reg::kGenFrequency - reg::kGeneratorBlock] = High(*frequency.value);
    w[reg::kGenFrequency + 1 - reg::kGeneratorBlock] = Low(*frequency.value);
    w[reg::kGenDuty - reg::kGeneratorBlock] = Low(*duty.value);
    w[reg::kGenCount - reg::kGeneratorBlock] = High(*count.value);
    w[reg::kGenCount + 1 - reg::kGeneratorBlock] = Low(*count.value);
    w[reg::kGenRunFlag - reg::kGeneratorBlock] = run ? 1 : 0;
    return {w, {}};
}

// The match is exact and case-sensitive, and a name's place in the array is its index; an unknown
// name gives no index rather than a default.
std::optional<int> WaveTypeIndexForName(const QString& name) {
    static constexpr std::array<const char*, kWaveTypeCount> kNames{"none", "sine", "square",
                                                                    "triangle"};
    for (int i = 0; i < kWaveTypeCount; ++i) {
        if (name == QLatin1String(kNames[static_cast<std::size_t>(i)])) {
            return i;
        }
    }
    return std::nullopt;
}

GeneratorBlock WaveOutput::Handle(GeneratorEvent event, const GeneratorSettings& settings) const {
    const bool boxEvent = event == GeneratorEvent::BoxChanged || event == GeneratorEvent::BoxDone;
    // While the output is off, edits give neither words nor a message; Start reads all boxes
    // afresh.
    if (boxEvent && !on_) {
        return {};
    }
    const bool run = event != GeneratorEvent::Stop;
    GeneratorBlock block = BuildGeneratorBlock(settings, run);
    switch (event) {
        case GeneratorEvent::Start:
            return block;
        case GeneratorEvent::Stop:
            // Stopping must work even with an unreadable box, so the words last sent go out again
            // with only the run flag cleared.
            if (!block.words) {
                GeneratorWords words = lastSent_;
                words[reg::kGenRunFlag - reg::kGeneratorBlock] = 0;
                return {words, {}};
            }
            return block;
        // With the output on, typing 500 as the duty sends at "5" and "50" but not at "500";
        // BoxDone then brings the range message.
        case GeneratorEvent::BoxChanged:
            // Half-typed: quiet until the user is done with the box.
            return block.words ? block : GeneratorBlock{};
        case GeneratorEvent::BoxDone:
            // The last keystroke sent what can be sent; only the message is left.
            return block.words ? GeneratorBlock{} : block;
    }
    return {};
}

// Call this only for words that were really sent: it sets the fallback for Stop, and the run flag
// in them decides whether box edits send and which caption shows.
void WaveOutput::Sent(const GeneratorWords& words) {
    lastSent_ = words;
    on_ = words[reg::kGenRunFlag - reg::kGeneratorBlock] != 0;
    caption_ = on_ ? QCoreApplication::translate("Outputs", "输出已打开")
                   : QCoreApplication::translate("Outputs", "输出已关闭");
}

GeneratorSettings GeneratorSettingsAtStart() {
    const WaveLists lists = WaveListsAtStart();
    // Each list's selected index must lie within its items. The wave type is kept as an index, the
    // other settings as the text shown.
    const auto shown = [](const ChoiceList& l) { return l.items[l.selected]; };
    GeneratorSettings s;
    s.waveTypeIndex = lists.waveType.selected;
    s.amplitude = shown(lists.amplitude);
    s.offset = shown(lists.offset);
    s.frequency = shown(lists.frequency);
    s.duty = shown(lists.duty);
    s.count = shown(lists.count);
    return s;
}

}  // namespace vantrel::outputs
