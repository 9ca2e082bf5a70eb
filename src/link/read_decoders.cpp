// The read-decoder table: every feature's rows. A new kind of read reply is
// one row here and its decoder in the feature's folder.
#include <algorithm>

#include "calib/calib_read.h"
#include "discovery/device_read.h"
#include "link/read_decoder.h"
#include "readings/readings_read.h"
#include "scope/wave_read.h"

namespace vantrel {
namespace {

constexpr ReadDecoder kReadDecoders[] = {
    readings::kGpioMeterRead,     readings::kAdcRead,  calib::kCalibTableRead,
    discovery::kDeviceRecordRead, scope::kWaveCh1Read, scope::kWaveCh2Read,
};

}  // namespace

std::span<const ReadDecoder> ReadDecoders() {
    return kReadDecoders;
}

const ReadDecoder* FindReadDecoder(std::uint16_t reg) {
    const auto rows = ReadDecoders();
    const auto it = std::find_if(rows.begin(), rows.end(), [reg](const ReadDecoder& d) {
        return reg >= d.first && reg <= d.last;
    });
    return it == rows.end() ? nullptr : &*it;
}

}  // namespace vantrel
