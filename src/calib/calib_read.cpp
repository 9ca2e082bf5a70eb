/*
 * Decodes a table reply and reports the block; a reply that DecodeCalibBlock rejects returns false
 * and reports nothing.
 */
#include "calib/calib_read.h"

#include "calib/calib_block.h"

namespace vantrel::calib {

bool DecodeCalibRead(const ReadFrame& reply, ReadTargets& targets) {
    const auto block = DecodeCalibBlock(reply.frame, reply.length);
    if (block) {
        targets.events.Report(report::CalibBlock{*block});
    }
    return block.has_value();
}

}  // namespace vantrel::calib
