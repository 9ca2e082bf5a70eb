/*
 * Passes a reply's bytes to the block decoders and reports the decoded values as an event. A frame
 * the decoder refuses raises no event, so listeners see whole blocks only.
 */
#include "readings/readings_read.h"

#include "readings/live_readings.h"

namespace vantrel::readings {

bool DecodeGpioMeterRead(const ReadFrame& reply, ReadTargets& targets) {
    const auto block = DecodeGpioMeterBlock(reply.frame, reply.length);
    if (block) {
        targets.events.Report(report::GpioMeterBlock{*block});
    }
    return block.has_value();
}

bool DecodeAdcRead(const ReadFrame& reply, ReadTargets& targets) {
    const auto values = DecodeAdcBlock(reply.frame, reply.length);
    if (values) {
        targets.events.Report(report::AdcBlock{*values});
    }
    return values.has_value();
}

}  // namespace vantrel::readings
