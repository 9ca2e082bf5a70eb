// Running vantrel-cli and vantrel-sim as subprocesses, as a user would.
#pragma once

#include <signal.h>

#include <cstdio>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace vantrel::cli_test {

constexpr int kRunLimitMs = 30000;

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList Lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// `env`: the environment of the run, the test's own when not given.
inline CliRun RunCli(const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VANTREL_CLI_PATH), args);
    CliRun r;
    if (!p.waitForStarted(kRunLimitMs) || !p.waitForFinished(kRunLimitMs)) {
        p.kill();
        p.waitForFinished(1000);
        r.err = QStringLiteral("vantrel-cli did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline QString Udp(int port) {
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// One simulator for the length of a test; SIGTERM ends it.
class Sim {
  public:
    // Waits until it reports every transport it was asked for.
    bool Start(const QStringList& args) {
        const int wanted = args.contains(QStringLiteral("--serial-link")) ? 2 : 1;
        process_.start(QStringLiteral(VANTREL_SIM_PATH), args);
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        QByteArray seen;
        int ready = 0;
        while (ready < wanted && process_.waitForReadyRead(5000)) {
            seen += process_.readAllStandardOutput();
            ready = static_cast<int>(seen.count("ready "));
        }
        if (ready < wanted) {
            // Its reason, for the test log.
            std::fprintf(stderr, "vantrel-sim did not start: %s%s\n", seen.constData(),
                         process_.readAllStandardError().constData());
        }
        const QRegularExpressionMatch port =
            QRegularExpression(QStringLiteral("ready udp [^\\n]*:(\\d+)\\n"))
                .match(QString::fromUtf8(seen));
        udpPort_ = port.hasMatch() ? port.captured(1).toInt() : 0;
        return ready >= wanted;
    }
    // The port of its "ready udp ADDRESS:PORT" line: the one it took when
    // started on port 0. Tests let it choose, as a fixed port of the ephemeral
    // range can be taken by any socket of a test running in parallel first.
    int UdpPort() const { return udpPort_; }
    // Ends it now, as a test that restarts the instrument needs.
    void Stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(1000);
            }
        }
    }
    ~Sim() { Stop(); }
    qint64 Pid() const { return process_.processId(); }

  private:
    QProcess process_;
    int udpPort_ = 0;
};

inline QStringList With(const QString& where, const QString& target, const QStringList& command) {
    return QStringList{where, target} + command;
}

// vantrel-cli running, its output read as it comes.
class LiveCli {
  public:
    explicit LiveCli(const QStringList& args) {
        process_.start(QStringLiteral(VANTREL_CLI_PATH), args);
    }
    ~LiveCli() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }
    // Waits (at most `ms`) for `needle` on stdout after the first `after`.
    bool WaitForOut(const QString& after, const QString& needle, int ms) {
        QElapsedTimer t;
        t.start();
        while (true) {
            out_ += QString::fromUtf8(process_.readAllStandardOutput());
            const qsizetype from = out_.indexOf(after);
            if (from >= 0 && out_.indexOf(needle, from + after.size()) >= 0) {
                return true;
            }
            if (t.elapsed() > ms || process_.state() == QProcess::NotRunning) {
                return false;
            }
            process_.waitForReadyRead(50);
        }
    }
    int WaitForExit(int ms) {
        if (!process_.waitForFinished(ms) || process_.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return process_.exitCode();
    }
    void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }
    const QString& Out() const { return out_; }
    const QString& Err() const { return err_; }

  private:
    QProcess process_;
    QString out_;
    QString err_;
};

}  // namespace vantrel::cli_test
