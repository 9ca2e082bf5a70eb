// The simulator's serial port: a pseudo-terminal whose slave side is what a
// client opens, reachable under a fixed path through a symbolic link.
#pragma once

#include <QString>

namespace vantrel::sim {

class PseudoTerminal {
  public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens the pseudo-terminal (raw, master non-blocking) and links
    // `linkPath` to its slave. A stale link left by an earlier run is
    // replaced; any other file at that path is an error.
    bool Open(const QString& linkPath, QString& error);
    // The cable pulled: both ends closed (the client's descriptor hangs up)
    // and the link removed. Open makes a new one under the same path.
    void Close();

    bool IsOpen() const { return master_ >= 0; }
    int MasterFd() const { return master_; }
    const QString& SlavePath() const { return slavePath_; }

  private:
    int master_ = -1;
    // Held open so the master never reads end-of-file while no client has
    // the port open.
    int slave_ = -1;
    QString slavePath_;
    QString linkPath_;
};

}  // namespace vantrel::sim
