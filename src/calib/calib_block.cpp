/*
 * Turns the calibration table's reply into a CalibBlock and a block back into register words. A
 * reply passes the length and byte-count test in DecodeCalibBlock, becomes 232 words and goes
 * through CalibFromWords into the fields; EncodeCalibBlock runs the same walk the other way. The
 * order of calls in that walk is the wire order, so moving one shifts the fields after it.
 */
#include "calib/calib_block.h"

#include "frame/modbus_frame.h"

namespace vantrel::calib {
namespace {

// Visits every field in register order with a cursor over 232 words, so that
// decoding and encoding share one layout.
template <bool toBlock, typename Words, typename Block>
void Walk(Words& words, Block& b) {
    // Counts registers, not bytes. The 25 groups before the DAC words take 25 x 8 = 200, the two
    // DAC arrays 16 and the NTC groups 16, which ends at 232, the size of the word array.
    std::size_t w = 0;
    auto group = [&](auto& g) {
        for (auto* f : {&g.x1, &g.y1, &g.x2, &g.y2}) {
            if constexpr (toBlock) {
                *f = frame::WordsToFloat(words[w], words[w + 1]);
            } else {
                const auto hl = frame::FloatToWords(*f);
                words[w] = hl[0];
                words[w + 1] = hl[1];
            }
            w += 2;
        }
    };
    auto shorts = [&](auto& array) {
        for (auto& s : array) {
            if constexpr (toBlock) {
                s = static_cast<std::int16_t>(words[w]);
            } else {
                words[w] = static_cast<std::uint16_t>(s);
            }
            ++w;
        }
    };
    for (auto& g : b.ch1)
        group(g);
    for (auto& g : b.ch2)
        group(g);
    group(b.loadVolt);
    for (auto& g : b.loadCurr1)
        group(g);
    for (auto& g : b.loadCurr2)
        group(g);
    group(b.tvccVolt);
    for (auto& g : b.tvccCurr)
        group(g);
    group(b.tvccSet);
    shorts(b.dac10V);
    shorts(b.dac20mA);
    for (auto& g : b.ntcRes)
        group(g);
}

}  // namespace

std::optional<CalibBlock> DecodeCalibBlock(const std::uint8_t* frame, std::size_t length) {
    // Length is tested first, so frame[2] is not read from a shorter frame.
    if (length < kCalibFrameLength || frame[2] != (kCalibDataBytes & 0xFF)) {
        return std::nullopt;
    }
    std::array<std::uint16_t, reg::kCalibCount> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = frame::ReadU16BE(frame + 3 + 2 * i);
    }
    return CalibFromWords(words);
}

CalibBlock CalibFromWords(const std::array<std::uint16_t, reg::kCalibCount>& words) {
    CalibBlock block;
    Walk<true>(words, block);
    return block;
}

std::array<std::uint16_t, reg::kCalibCount> EncodeCalibBlock(const CalibBlock& block) {
    std::array<std::uint16_t, reg::kCalibCount> words{};
    Walk<false>(words, block);
    return words;
}

}  // namespace vantrel::calib
