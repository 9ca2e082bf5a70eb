// Resident memory of vantrel-cli while it records a long run: captures of
// 1K samples at 1M from the simulator, every Nth kept as a file, every
// meter reading a row. The figure is how far the memory moves between the
// first tenth of the run (after start-up, buffers and caches settled) and
// its end: a recording must not grow the program.
//
//   record_bench [--seconds S] [--every N] [--port P]   (S default 120,
//   N default 10, P the simulator's loopback port, default 34040)
//
// Prints, last, one figure per line as `name: value`.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench/sim_process.h"

namespace {

long RssKib(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    throw std::runtime_error("vantrel-cli is gone");
}

long Figure(const QString& out, const char* name) {
    const auto m =
        QRegularExpression(QStringLiteral("%1: (\\d+)").arg(QLatin1String(name))).match(out);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double seconds = 120;
    int every = 10;
    quint16 port = 34040;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--every") == 0) {
            every = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--port") == 0) {
            port = static_cast<quint16>(std::atoi(argv[i + 1]));
        }
    }
    try {
        const vantrel::bench::SimProcess sim(QStringLiteral(VANTREL_SIM_PATH), port);
        QTemporaryDir dir;
        QProcess cli;
        cli.start(QStringLiteral(VANTREL_CLI_PATH),
                  {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(port),
                   QStringLiteral("capture"), QStringLiteral("--count"), QStringLiteral("0"),
                   QStringLiteral("--record"), dir.filePath(QStringLiteral("rec")),
                   QStringLiteral("--every"), QString::number(every)});
        if (!cli.waitForStarted(5000)) {
            throw std::runtime_error("vantrel-cli did not start");
        }
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const auto tenth = start + std::chrono::duration<double>(seconds / 10);
        const auto end = start + std::chrono::duration<double>(seconds);
        long early = -1;
        long peak = 0;
        long last = 0;
        // Sampled twice a second; waitForFinished is the wait, as the run
        // ends only on the signal below.
        while (Clock::now() < end) {
            if (cli.waitForFinished(500)) {
                throw std::runtime_error("vantrel-cli ended by itself");
            }
            last = RssKib(cli.processId());
            peak = std::max(peak, last);
            if (early < 0 && Clock::now() >= tenth) {
                early = last;
            }
        }
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        if (!cli.waitForFinished(10000) || cli.exitCode() != 0) {
            throw std::runtime_error("vantrel-cli did not end cleanly");
        }
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        std::printf("record_seconds: %.0f\n", seconds);
        std::printf("record_captures: %ld\n", Figure(out, "captures"));
        std::printf("record_capture_files: %ld\n", Figure(out, "recorded_captures"));
        std::printf("record_mib_written: %.1f\n",
                    static_cast<double>(Figure(out, "recorded_bytes")) / (1024.0 * 1024.0));
        std::printf("record_rss_at_tenth_kib: %ld\n", early);
        std::printf("record_rss_end_kib: %ld\n", last);
        std::printf("record_rss_peak_kib: %ld\n", peak);
        std::printf("record_rss_growth_kib: %ld\n", last - early);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "record_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
