// Replays the simulator's request log with its fault generator: which
// requests it answered, which replies it dropped, and which waveform cycles
// went out whole with every reply delivered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::soak {

struct LoggedRequest {
    long long ms = 0;  // when it came, from the simulator's start
    std::uint8_t function = 0;
    std::uint16_t reg = 0;
    std::uint16_t word = 0;  // the value of a 06H write, the count of a read
    bool dropped = false;    // the simulator answered it but threw the reply away
};

// Reads `path`, drawing the drop decision of every request as a simulator
// run with `seed` and `drop` did. False, with `error` set, when a line is not
// a well-formed request to the instrument: the replay would then be off.
bool ReadRequestLog(const std::string& path, std::uint64_t seed, double drop,
                    std::vector<LoggedRequest>& out, std::string& error);

// One waveform cycle: from a capture trigger to the next.
struct Cycle {
    std::uint8_t stamp = 0;  // the capture number the simulator put in its samples
    // Its trigger, every wave block of a `depth` capture and the live read
    // that proves the capture went out in this order, and every one of them
    // was answered: the link must show this capture.
    bool clean = false;
    bool hitByFault = false;  // one of those requests had its reply dropped
};

// The cycles of the log, in order. The simulator takes one capture at power
// on, so the n-th trigger (from 1) carries capture number n + 1.
std::vector<Cycle> CyclesOf(const std::vector<LoggedRequest>& log, int depth);

}  // namespace vantrel::soak
