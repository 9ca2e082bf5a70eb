// Runs Lua programs and commands on a thread of their own, one after the
// other, so a script that loops or waits never holds up the Modbus side.
#pragma once

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "gpio_lines.h"
#include "lua_sandbox.h"
#include "peer.h"

namespace vantrel::sim {

class LuaRunner {
  public:
    // Called on the Lua thread with each piece of output and the peer whose
    // request started the run.
    using Sink = std::function<void(const QByteArray& text, const Peer& to)>;

    static constexpr std::size_t kMaxQueued = 16;

    LuaRunner(GpioLines& gpio, LuaSandbox::Limits limits, Sink sink);
    ~LuaRunner();
    LuaRunner(const LuaRunner&) = delete;
    LuaRunner& operator=(const LuaRunner&) = delete;

    // False when kMaxQueued runs are already waiting.
    bool SubmitProgram(const QByteArray& code, const Peer& from) {
        return Submit(true, code, from);
    }
    bool SubmitCommand(const QByteArray& code, const Peer& from) {
        return Submit(false, code, from);
    }

  private:
    struct Job {
        bool program = false;
        QByteArray code;
        Peer from;
    };
    // What the thread uses lives here, owned jointly: if a run cannot be
    // stopped at shutdown (stuck inside a C library call), the thread is
    // left behind with its state instead of being torn down under it.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable finished;
        std::deque<Job> jobs;
        bool stop = false;
        bool done = false;
        Peer current;  // the Lua thread only
        Sink sink;
        std::unique_ptr<LuaSandbox> sandbox;
    };

    bool Submit(bool program, const QByteArray& code, const Peer& from);
    static void Loop(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace vantrel::sim
