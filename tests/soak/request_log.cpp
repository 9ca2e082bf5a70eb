/*
 * Turns a run's request log into records and finds the capture cycles in them. ReadRequestLog
 * checks and decodes each line and works out which replies were dropped by repeating the random
 * draws from the seed; CyclesOf then compares the records with the request sequence of a whole
 * cycle. Both depend on the log's order, and seed and drop rate must be those of the logged run.
 */
#include "request_log.h"

#include <fstream>
#include <sstream>

#include "frame/modbus_frame.h"
#include "registers/register_map.h"
#include "rng.h"
#include "sim_options.h"

namespace vantrel::soak {

// Records are appended to `out`, which is not cleared; those read before a bad line stay there
// when the result is false.
bool ReadRequestLog(const std::string& path, std::uint64_t seed, double drop,
                    std::vector<LoggedRequest>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    sim::Rng faults(sim::DropSeed(seed));
    std::vector<std::uint8_t> bytes;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream words(line);
        std::string ms;
        std::string transport;
        words >> ms >> transport;
        bytes.clear();
        for (std::string hex; words >> hex;) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        }
        // Every request of the link is answered, so each one drew once.
        if (bytes.size() < 8 || bytes[0] != reg::kSlaveAddress ||
            !frame::CrcValid(bytes.data(), bytes.size())) {
            error = "line " + std::to_string(number) + " is no request: " + line;
            return false;
        }
        LoggedRequest r;
        r.ms = std::stoll(ms);
        r.function = bytes[1];
        // Words come high byte first: 0x01 and 0x40 make 0x0140.
        r.reg = static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]);
        r.word = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
        // One draw per request, in log order: an extra or missing one would shift all later
        // verdicts. A rate of zero draws nothing.
        r.dropped = drop > 0.0 && faults.Uniform() < drop;
        out.push_back(r);
    }
    return true;
}

std::vector<Cycle> CyclesOf(const std::vector<LoggedRequest>& log, int depth) {
    // The requests of one whole cycle, in order.
    struct Expected {
        std::uint8_t function;
        std::uint16_t reg;
        std::uint16_t word;
    };
    std::vector<Expected> whole{{reg::kFnWriteSingle, reg::kCaptureTrigger, 1}};
    // Whole blocks only. A depth of four blocks makes ten requests: the trigger, four reads for
    // each channel and the meter block.
    const int blocks = depth / reg::kWaveBlockSamples;
    for (const std::uint16_t base : {reg::kWaveCh1, reg::kWaveCh2}) {
        for (int b = 0; b < blocks; ++b) {
            whole.push_back({reg::kFnReadHolding, static_cast<std::uint16_t>(base + b),
                             reg::kWaveBlockRegisters});
        }
    }
    whole.push_back({reg::kFnReadHolding, reg::kGpioMeterBlock, reg::kGpioMeterCount});

    std::vector<Cycle> cycles;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].function != reg::kFnWriteSingle || log[i].reg != reg::kCaptureTrigger) {
            continue;
        }
        Cycle c;
        // The first cycle gets 2, and the byte wraps: the 255th gets 0. Broken cycles count too,
        // so the stamps keep pace with the triggers.
        c.stamp = static_cast<std::uint8_t>(cycles.size() + 2);
        // The cycle's requests run in order up to its end, or up to a
        // dropped reply (the link then gives the capture up) or a task that
        // took its turn (the link starts over).
        std::size_t matched = 0;
        while (matched < whole.size() && i + matched < log.size() && !c.hitByFault) {
            const LoggedRequest& r = log[i + matched];
            const Expected& e = whole[matched];
            if (r.function != e.function || r.reg != e.reg || r.word != e.word) {
                break;
            }
            c.hitByFault = r.dropped;
            ++matched;
        }
        // Both tests are needed, since a drop on the very last request still leaves every request
        // matched. A cycle cut off by the end of the log is not clean either.
        c.clean = matched == whole.size() && !c.hitByFault;
        cycles.push_back(c);
    }
    return cycles;
}

}  // namespace vantrel::soak
