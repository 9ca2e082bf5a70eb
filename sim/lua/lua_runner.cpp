/*
 * Feeds queued Lua jobs to one sandbox on one worker thread. Submit fills the queue and Loop
 * empties it in order, with the mutex guarding the queue and both flags. At the end the destructor
 * cancels the current run and waits for Loop to report that it is done.
 */
#include "lua_runner.h"

#include <chrono>

namespace vantrel::sim {

LuaRunner::LuaRunner(GpioLines& gpio, LuaSandbox::Limits limits, Sink sink)
    : shared_(std::make_shared<Shared>()) {
    shared_->sink = std::move(sink);
    Shared* s = shared_.get();
    // Captures a raw pointer, since a shared one would make the state own itself and never be
    // freed. The sink is set first because building the sandbox already runs Lua.
    shared_->sandbox = std::make_unique<LuaSandbox>(gpio, limits, [s](std::string_view text) {
        s->sink(QByteArray(text.data(), static_cast<qsizetype>(text.size())), s->current);
    });
    thread_ = std::thread(&LuaRunner::Loop, shared_);
}

LuaRunner::~LuaRunner() {
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    shared_->jobs.clear();
    shared_->sandbox->Cancel();
    shared_->wake.notify_all();
    // The wait releases the mutex, which Loop needs to see the stop and set done.
    const bool ended =
        shared_->finished.wait_for(lock, std::chrono::seconds(2), [this] { return shared_->done; });
    lock.unlock();
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

bool LuaRunner::Submit(bool program, const QByteArray& code, const Peer& from) {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stop || shared_->jobs.size() >= kMaxQueued) {
        return false;
    }
    shared_->jobs.push_back(Job{program, code, from});
    shared_->wake.notify_one();
    return true;
}

void LuaRunner::Loop(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->stop || !shared->jobs.empty(); });
        if (shared->stop) {
            break;
        }
        Job job = std::move(shared->jobs.front());
        shared->jobs.pop_front();
        // Unlocked during the run so that Submit and the destructor can get in.
        lock.unlock();
        shared->current = job.from;
        const std::string_view code(job.code.constData(),
                                    static_cast<std::size_t>(job.code.size()));
        if (job.program) {
            shared->sandbox->RunProgram(code);
        } else {
            shared->sandbox->RunCommand(code);
        }
        lock.lock();
    }
    shared->done = true;
    shared->finished.notify_all();
}

}  // namespace vantrel::sim
