// How fast a station's records go into each database: runs of a typical
// plan (10 steps of 3 measurements, the calibration table as found and as
// left), each store call its own transaction as a station makes them.
//
//   store_bench [--runs N] [--folder DIR]   (N default 200; the SQLite file
//                                            goes into DIR, default /tmp)
//
// PostgreSQL runs on a server of the benchmark's own in a temporary folder,
// with its commits synced to the disk; it is left out, and said why, when
// no server can be started here.
//
// Prints, last, one figure per line as `name: value`: store calls (records)
// and measurements written per second, per database.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "station/sql_store.h"
#include "support/temp_postgres.h"

namespace {

using namespace vantrel::station;
using SteadyTime = std::chrono::steady_clock;

constexpr int kSteps = 10;
constexpr int kMeasurements = 3;
constexpr std::size_t kTableBytes = 464;
// BeginRun, the steps, two tables, EndRun.
constexpr int kCallsPerRun = 1 + kSteps + 2 + 1;

struct Figures {
    double recordsPerSecond = 0;
    double measurementsPerSecond = 0;
};

Figures Write(SqlStore& store, int runs) {
    StepRecord step;
    step.kind = "check";
    step.result = Outcome::Pass;
    for (int m = 0; m < kMeasurements; ++m) {
        step.measurements.push_back({"dc1_volts", 2.001, 1.95, 2.05, "V", {}, {}, Outcome::Pass});
    }
    const std::vector<std::uint8_t> table(kTableBytes, 0x5A);
    const auto start = SteadyTime::now();
    for (int r = 0; r < runs; ++r) {
        RunHeader h;
        h.cpuId = "3F001A220B5133373530" + std::to_string(1000 + r);
        h.station = "bench";
        h.startedMs = 1'800'000'000'000 + r;
        const std::int64_t run = store.BeginRun(h);
        store.AddCalibTable(run, {"found", table});
        for (int s = 0; s < kSteps; ++s) {
            step.index = s;
            step.name = "step " + std::to_string(s);
            store.AddStep(run, step);
        }
        store.AddCalibTable(run, {"left", table});
        store.EndRun(run, Outcome::Pass, h.startedMs + 1);
    }
    const double s = std::chrono::duration<double>(SteadyTime::now() - start).count();
    return {runs * kCallsPerRun / s, runs * kSteps * kMeasurements / s};
}

Figures Bench(const std::string& url, int runs) {
    std::string error;
    SqlStore store(*ParseStoreUrl(url, {}, &error));
    return Write(store, runs);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 200;
    QString folder = QStringLiteral("/tmp");
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--folder") == 0) {
            folder = QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    try {
        QTemporaryDir dir(folder + QStringLiteral("/store_bench-XXXXXX"));
        const std::string sqlite =
            "sqlite:" + dir.filePath(QStringLiteral("bench.sqlite")).toStdString();
        std::printf("%d runs of %d store calls, %d measurements each; SQLite in %s\n", runs,
                    kCallsPerRun, kSteps * kMeasurements, qPrintable(dir.path()));
        const Figures lite = Bench(sqlite, runs);

        TempPostgres server(true);
        const std::string whyNot = server.Start();
        Figures pg;
        if (whyNot.empty()) {
            pg = Bench(server.Url(), runs);
        } else {
            std::printf("PostgreSQL left out: %s\n", whyNot.c_str());
        }
        std::printf("sqlite_records_per_second: %.0f\n", lite.recordsPerSecond);
        std::printf("sqlite_measurements_per_second: %.0f\n", lite.measurementsPerSecond);
        if (whyNot.empty()) {
            std::printf("postgresql_records_per_second: %.0f\n", pg.recordsPerSecond);
            std::printf("postgresql_measurements_per_second: %.0f\n", pg.measurementsPerSecond);
        }
    } catch (const StoreError& e) {
        std::fprintf(stderr, "store_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
