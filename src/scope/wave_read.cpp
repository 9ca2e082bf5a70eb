/*
 * Forwards a wave-block reply, with its register and count, to StoreWaveBlock.
 */
#include "scope/wave_read.h"

namespace vantrel::scope {

bool DecodeWaveRead(const ReadFrame& reply, ReadTargets& targets) {
    return StoreWaveBlock(reply.frame, reply.length, reply.reg, reply.count, targets.waves);
}

}  // namespace vantrel::scope
