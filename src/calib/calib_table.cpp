/*
 * Turns a table into box texts, derives the other channel ranges from range 1, and tracks a range
 * copy that must wait for a fresh read. RequestCopy arms the copy, Accept carries it out when the
 * right block arrives, and ReadEnded, called after Accept, either asks for another read or drops
 * the copy. Three flags link these calls, so their order matters.
 */
#include "calib/calib_table.h"

#include <QCoreApplication>

#include "calib/calib_readout.h"
#include "calib/input_points.h"
#include "calib/output_points.h"
#include "frame/modbus_frame.h"

namespace vantrel::calib {
namespace {

constexpr int kChannelWords = 128;  // CH1 and CH2, 8 ranges of 4 floats each

// The table as words lets the fill find every value by the register the
// point tables already name.
struct WordView {
    CalibWords words;
    float Float(std::uint16_t r) const {
        // `r` must lie inside the table, and its successor too, since a float takes two registers.
        const std::size_t i = r - reg::kCalibTable;
        return frame::WordsToFloat(words[i], words[i + 1]);
    }
    int Short(std::uint16_t r) const {
        return static_cast<std::int16_t>(words[r - reg::kCalibTable]);
    }
};

QString Decimals(float v, int places) {
    return QString::asprintf("%0.*f", places, static_cast<double>(v));
}

}  // namespace

std::vector<BoxFill> FillTexts(const CalibBlock& block) {
    const WordView v{EncodeCalibBlock(block)};
    std::vector<BoxFill> fill;
    for (const InputPoint& p : kInputPoints) {
        // A point's register is that of its x; the y float follows two registers later.
        fill.push_back({p.box, Decimals(v.Float(p.reg + 2), 3)});
    }
    for (const OutputCalib& o : kOutputs) {
        for (int i = 0; i < o.pointCount; ++i) {
            const OutputPoint& p = o.points[i];
            if (o.encoding == OutputEncoding::Floats) {
                // A float point is x and y, four registers; a DAC point below takes two.
                const auto r = static_cast<std::uint16_t>(o.calibReg + 4 * i);
                fill.push_back({p.xBox, Decimals(v.Float(r), 0)});
                fill.push_back({p.yBox, Decimals(v.Float(r + 2), 3)});
            } else {
                const auto r = static_cast<std::uint16_t>(o.calibReg + 2 * i);
                fill.push_back({p.xBox, QString::number(v.Short(r))});
                fill.push_back({p.yBox, QString::number(v.Short(r + 1))});
            }
        }
    }
    return fill;
}

CalibBlock WithRangesFromRangeOne(const CalibBlock& block) {
    CalibBlock b = block;
    for (auto* channel : {&b.ch1, &b.ch2}) {
        const CalibGroup one = (*channel)[0];
        float divisor = 1;
        for (std::size_t r = 1; r < channel->size(); ++r) {
            // Doubled before use, so range 2 gets y / 2 and range 8 gets y / 128: a y of 10
            // becomes 5 and 0.078125.
            divisor *= 2;
            (*channel)[r] = {one.x1, one.y1 / divisor, one.x2, one.y2 / divisor};
        }
    }
    return b;
}

RegisterWrite ChannelRangesWrite(const CalibBlock& block) {
    const CalibWords words = EncodeCalibBlock(block);
    return MultipleWrite(reg::kCalibCh1,
                         std::vector<std::uint16_t>(words.begin(), words.begin() + kChannelWords));
}

CalibAction CalibTableCopy::Accept(const CalibBlock& block) {
    block_ = block;
    CalibAction a;
    // Taken before the ranges are replaced, so the log shows the table as the instrument sent it.
    a.log = CalibReadout(block_);
    if (copyWaiting_ && !passOneRead_) {
        copyWaiting_ = false;
        a.log << QCoreApplication::translate("Calib", "复制X1档位的校准参数到其他档位");
        block_ = WithRangesFromRangeOne(block_);
        a.write = ChannelRangesWrite(block_);
    }
    return a;
}

void CalibTableCopy::RequestCopy() {
    // A second press while one waits changes nothing: the same copy, the
    // same read still to come.
    if (!copyWaiting_) {
        // Must precede setting readOut_ below; otherwise each copy would see its own read as an
        // earlier one and wait for a second.
        passOneRead_ = readOut_;
    }
    copyWaiting_ = true;
    readOut_ = true;
}

ReadEnd CalibTableCopy::ReadEnded() {
    readOut_ = false;
    if (!copyWaiting_) {
        return {};
    }
    if (passOneRead_) {
        passOneRead_ = false;
        // Marks the repeat read as out already, so the caller queues it without calling
        // ReadQueued.
        readOut_ = true;
        return {{}, true};
    }
    // Accept would have cleared copyWaiting_ had a block come, so getting here means this read
    // brought none.
    copyWaiting_ = false;
    return {{QCoreApplication::translate("Calib", "未读到校准参数, 没有复制到其他量程")}, false};
}

RegisterWrite CommandWrite(const CommandButton& button) {
    return SingleWrite(reg::kCalibCommand, button.value);
}

}  // namespace vantrel::calib
