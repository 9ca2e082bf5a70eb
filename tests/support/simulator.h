// A vantrel-sim process for the window tests, stopped when it goes out of
// scope. VANTREL_SIM_PATH is the simulator the test target was built with.
//
// Give it "--udp 127.0.0.1:0" and ask UdpPort() for the port it took: a fixed
// port of the ephemeral range can be taken by any socket of a test running in
// parallel before the simulator binds it.
#pragma once

#include <signal.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

class Simulator {
  public:
    explicit Simulator(const QStringList& args) {
        process_.setProgram(QStringLiteral(VANTREL_SIM_PATH));
        process_.setArguments(args);
        process_.start();
    }
    ~Simulator() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Waits for the "ready <what>" line: "udp" or "serial".
    bool Ready(const char* what) {
        return Next(QStringLiteral("ready %1 ").arg(QLatin1String(what))).has_value();
    }

    // The port of the "ready udp ADDRESS:PORT" line, waited for if it has not
    // come yet; 0 when it does not come.
    int UdpPort() {
        if (udpPort_ == 0) {
            Next(QStringLiteral("ready udp "));
        }
        return udpPort_;
    }

    // The rest of the next console line that starts with `prefix`, or an
    // empty string when none comes in time. The lines before it are passed
    // over. The event loop does not run meanwhile, nor do the link's reports.
    QString Line(const QString& prefix) { return Next(prefix).value_or(QString()); }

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
    void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }

  private:
    // Generous: the machine may be busy with a parallel test run.
    static constexpr int kWaitMs = 15000;

    std::optional<QString> Next(const QString& prefix) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kWaitMs) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith(QStringLiteral("ready udp "))) {
                    udpPort_ = line.mid(line.lastIndexOf(QLatin1Char(':')) + 1).toInt();
                }
                if (line.startsWith(prefix)) {
                    return line.mid(prefix.size());
                }
            }
            if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    QProcess process_;
    QList<QByteArray> lines_;
    int udpPort_ = 0;
};
