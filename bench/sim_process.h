// The virtual instrument the benchmarks talk to, started for the run and
// ended with it.
#pragma once

#include <stdexcept>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vantrel::bench {

class SimProcess {
  public:
    // Starts the simulator at `program` on 127.0.0.1:`port` and waits until
    // it listens.
    SimProcess(const QString& program, quint16 port, const QStringList& extra = {}) {
        process_.setProgram(program);
        process_.setArguments(
            QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(port)} + extra);
        process_.start();
        if (!process_.waitForReadyRead(5000) || !process_.readLine().startsWith("ready udp")) {
            throw std::runtime_error("vantrel-sim did not start");
        }
    }
    ~SimProcess() {
        process_.terminate();
        process_.waitForFinished(2000);
    }
    SimProcess(const SimProcess&) = delete;
    qint64 Pid() const { return process_.processId(); }
    SimProcess& operator=(const SimProcess&) = delete;

  private:
    QProcess process_;
};

}  // namespace vantrel::bench
