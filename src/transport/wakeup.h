// A self-pipe that a waiting thread can poll along with its sockets.
#pragma once

namespace vantrel {

class Wakeup {
  public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void Signal();
    // Empties the pipe; called by the waiting thread after it woke.
    void Drain();
    // Descriptor to poll for reading; -1 where the platform has none.
    int Fd() const { return fds_[0]; }

  private:
    int fds_[2] = {-1, -1};
};

}  // namespace vantrel
