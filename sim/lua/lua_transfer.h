// Lua transfers: a program sent in blocks (function 0x64) is assembled and
// handed to the interpreter when whole; a command (function 0x65) goes to it
// at once. The interpreter itself runs elsewhere (see lua_runner.h).
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "peer.h"

namespace vantrel::sim {

class LuaTransfer {
  public:
    // False when the interpreter's queue is full.
    using Run = std::function<bool(const QByteArray& code, const Peer& from)>;

    static constexpr std::uint32_t kMaxProgramBytes = 1U << 20;

    LuaTransfer(Run runProgram, Run runCommand);

    // A file in the middle of its transfer is forgotten.
    void PowerOn() { open_ = false; }

    // One request of each kind: 0 when accepted, else an exception code.
    std::uint8_t File(const std::uint8_t* p, std::size_t n, const Peer& from);
    std::uint8_t Command(const std::uint8_t* p, std::size_t n, const Peer& from);

  private:
    Run runProgram_;
    Run runCommand_;
    std::vector<std::uint8_t> program_;
    std::uint32_t total_ = 0;
    std::uint32_t next_ = 0;
    bool open_ = false;
};

}  // namespace vantrel::sim
