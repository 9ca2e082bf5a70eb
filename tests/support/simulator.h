// A vantrel-sim process for the window tests, stopped when it goes out of
// scope. VANTREL_SIM_PATH is the simulator the test target was built with.
#pragma once

#include <signal.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

class Simulator {
  public:
    explicit Simulator(const QStringList& args) {
        process_.setProgram(QStringLiteral(VANTREL_SIM_PATH));
        process_.setArguments(args);
        process_.start();
    }
    ~Simulator() {
        process_.terminate();
        process_.waitForFinished(3000);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Waits for the "ready <what>" line.
    bool Ready(const char* what) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.startsWith("ready udp ")) {
                    udpPort_ = line.mid(line.lastIndexOf(':') + 1).toInt();
                }
                if (line.startsWith(QByteArray("ready ") + what)) {
                    return true;
                }
            }
            process_.waitForReadyRead(100);
        }
        return false;
    }

    // Whether a line starting with `prefix` has come; reads only what the
    // event loop has taken in, so it never blocks the program under test.
    bool SawLine(const QByteArray& prefix) {
        while (process_.canReadLine()) {
            lines_.append(process_.readLine());
        }
        for (const QByteArray& line : lines_) {
            if (line.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }
    // The port of the "ready udp" line, for a simulator started on port 0.
    int UdpPort() const { return udpPort_; }
    void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }

  private:
    QProcess process_;
    QList<QByteArray> lines_;
    int udpPort_ = 0;
};
