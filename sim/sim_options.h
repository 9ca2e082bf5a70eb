// The simulator's command line.
#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "analog.h"
#include "frame/modbus_frame.h"
#include "rng.h"

namespace vantrel::sim {

struct SimOptions {
    QHostAddress udpAddress{QHostAddress::LocalHost};
    quint16 udpPort = 30010;  // 0: any free port (the ready line tells which)
    QString serialLink;       // empty: no pseudo-terminal
    frame::Mac mac{};
    std::array<std::uint8_t, 4> ip{};
    QString statePath;
    QString logPath;
    quint16 luaOutPort = 777;
    int luaTimeoutMs = 3000;
    int eraseMs = 50;
    int replugMs = 0;  // 0: an upgraded unit stays plugged in
    // How long the serial link stays away when it is unplugged (SIGUSR1, or
    // once unplugAfterMs after the start when that is set).
    int unplugMs = 2000;
    int unplugAfterMs = 0;
    double drop = 0.0;
    int delayMs = 0;
    int jitterMs = 0;  // each reply waits delayMs plus a seeded 0..jitterMs more
    int chunk = 0;     // 0: serial replies written whole
    int chunkGapMs = 1;
    std::uint64_t seed = 1;
    std::vector<std::uint16_t> exceptionRegisters;
    bool serialEcho = false;
    bool stampCaptures = false;
    SignalOptions signal;
    std::optional<std::array<std::uint8_t, 12>> cpuId;  // the first unit's
    std::optional<std::uint16_t> flashedVersion;        // after an upgrade
};

struct ParseResult {
    enum class Status { Run, Help, Error };
    Status status = Status::Run;
    QString text;  // the help text or the error message
};

// `arguments` includes the program name first, as QCoreApplication gives it.
ParseResult ParseOptions(const QStringList& arguments, SimOptions& options);

bool ParseMac(const QString& text, frame::Mac& mac);

// The generators of the injected faults, from the --seed: a test that reads
// the request log can tell which replies were dropped.
inline std::uint64_t DropSeed(std::uint64_t seed) {
    return MixBits(seed, 0xFA17ULL);
}
inline std::uint64_t JitterSeed(std::uint64_t seed) {
    return MixBits(seed, 0x717EULL);
}

}  // namespace vantrel::sim
