// The example production plan on one simulated unit, run after run: each
// unit's whole time against the time spent in the instrument's calls (the
// link's round trips, the upgrade, the waits for outputs to settle), so
// that the rest is what the station adds (plan, records, checks).
//
//   station_bench [--units N]   (default 20)
//
// Prints, last, one figure per line as `name: value`; medians over the units.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "cli/session.h"
#include "cli/station_unit.h"
#include "cli/stop_signals.h"
#include "sim_process.h"
#include "station/memory_store.h"
#include "station/plan.h"
#include "station/runner.h"
#include "upgrade/upgrade_extension.h"

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;

// The simulator is started on this UDP port and the network session connects to it, so both sides
// have to use the one constant.
constexpr quint16 kSimPort = 27240;
// Handed to the simulator as its Lua output port and to the station unit, which must agree on it.
constexpr quint16 kLuaPort = 27241;

// Passes every call on and adds up how long the calls took.
class TimedUnit final : public station::Unit {
  public:
    // Keeps only a reference, so the wrapped unit has to outlive this object.
    explicit TimedUnit(station::Unit& unit) : unit_(unit) {}
    // Grows with each timed call and is not reset here; a new run needs a new wrapper to start
    // from zero.
    double seconds = 0;

    std::string ReadDevice(station::DeviceInfo& i) override {
        return Time([&] { return unit_.ReadDevice(i); });
    }
    std::string AskSerial(std::string& s) override {
        return Time([&] { return unit_.AskSerial(s); });
    }
    std::string Upgrade(const std::vector<std::uint8_t>& b) override {
        return Time([&] { return unit_.Upgrade(b); });
    }
    std::string ReadCalib(station::CalibTable& t) override {
        return Time([&] { return unit_.ReadCalib(t); });
    }
    std::string WriteCalib(const station::CalibTable& t) override {
        return Time([&] { return unit_.WriteCalib(t); });
    }
    std::string SetOutput(const station::OutputSetting& s) override {
        return Time([&] { return unit_.SetOutput(s); });
    }
    std::string Settle(int ms) override {
        return Time([&] { return unit_.Settle(ms); });
    }
    std::string Read(station::Readings& r) override {
        return Time([&] { return unit_.Read(r); });
    }
    std::string Capture(int c, station::CaptureValues& v) override {
        return Time([&] { return unit_.Capture(c, v); });
    }
    std::string WriteGpio(std::uint16_t p) override {
        return Time([&] { return unit_.WriteGpio(p); });
    }
    std::string ReadGpio(std::uint16_t& p) override {
        return Time([&] { return unit_.ReadGpio(p); });
    }
    std::string RunLua(const std::string& c, int ms, std::string& out) override {
        return Time([&] { return unit_.RunLua(c, ms, out); });
    }
    // Passed on without the clock, so whatever time it takes counts as the station's and not the
    // instrument's.
    bool Gone() const override { return unit_.Gone(); }

  private:
    template <class Call>
    std::string Time(Call&& call) {
        // The clock is read again only after the call has returned, and the call's text goes back
        // unchanged, so the runner sees the same outcome as without the wrapper. A call that
        // throws adds nothing to the sum.
        const auto start = Clock::now();
        std::string why = call();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        return why;
    }
    station::Unit& unit_;
};

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: with 20 units that is index 10, the eleventh smallest. No values give 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int Run(int units) {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("tty"));
    // Declared after the folder and before the sessions. Destruction runs the other way, so the
    // sessions end first, then the simulator, and the folder holding its terminal link goes last.
    bench::SimProcess sim(QStringLiteral(VANTREL_SIM_PATH), kSimPort,
                          {QStringLiteral("--serial-link"), tty, QStringLiteral("--lua-out-port"),
                           QString::number(kLuaPort)});
    // The simulator's constructor waits only for the UDP ready line, so the terminal link may not
    // exist yet. This gives it up to 100 waits of 20 ms, about 2 s, and then goes on either way.
    for (int i = 0; i < 100 && !QFileInfo::exists(tty); ++i) {
        QThread::msleep(20);
    }
    const station::LoadedPlan loaded =
        station::LoadPlan(VANTREL_SOURCE_DIR "/docs/station/example-plan.toml");
    if (!loaded.plan) {
        std::fprintf(stderr, "%s\n", loaded.error.Text().c_str());
        return 1;
    }

    const cli::StopSignals stop;
    // The USB session and the station unit must get this same object, since the unit's upgrade
    // runs over that session's link.
    upgrade::UpgradeExtension upgradeSteps(false);
    cli::Target serial;
    serial.serial = true;
    serial.path = tty;
    cli::Target udp;
    udp.host = QStringLiteral("127.0.0.1");
    udp.address = QHostAddress(QHostAddress::LocalHost);
    udp.port = kSimPort;
    cli::Session usb(serial, 3000, &upgradeSteps);
    cli::Session network(udp, 3000);
    // The network session is not started when the USB one fails.
    if (!usb.Start(usb.BaseSettings()) || !network.Start(network.BaseSettings())) {
        return 1;
    }
    std::atomic<bool> stopped{false};
    cli::StationUnit unit(&usb, &network, &upgradeSteps, kLuaPort, stop, stopped);
    station::MemoryStore store;
    station::RunContext context;
    context.retest = true;  // the same unit, run after run
    // One runner and one store serve all units, so loading the plan and building them stay outside
    // the measured times.
    station::Runner runner(*loaded.plan, store, context, stopped);

    std::vector<double> total;
    std::vector<double> instrument;
    std::vector<double> station;
    for (int n = 0; n < units; ++n) {
        // A fresh wrapper for each unit, so its sum covers this run alone.
        TimedUnit timed(unit);
        const auto start = Clock::now();
        const station::UnitResult r = runner.Run(timed);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The first unit that does not pass ends the benchmark with its steps on stderr and no
        // medians, as a run cut short would distort them.
        if (r.result != station::Outcome::Pass) {
            for (const station::StepRecord& step : r.steps) {
                std::fprintf(stderr, "unit %d: %s: %s\n", n + 1, step.name.c_str(),
                             step.message.c_str());
            }
            return 1;
        }
        // Seconds become milliseconds here. A run of 2.5 s with 2.4 s inside the calls is stored
        // as 2500, 2400 and 100.
        total.push_back(seconds * 1000);
        instrument.push_back(timed.seconds * 1000);
        station.push_back((seconds - timed.seconds) * 1000);
        std::printf("unit %d: %.1f ms, in the instrument's calls %.1f ms\n", n + 1, total.back(),
                    instrument.back());
    }
    std::printf("units: %d\n", units);
    std::printf("unit_ms: %.1f\n", Median(total));
    std::printf("instrument_ms_per_unit: %.1f\n", Median(instrument));
    std::printf("station_ms_per_unit: %.2f\n", Median(station));
    // A ratio of two medians, not the median of each unit's ratio: 5 ms of station time against
    // 2000 ms in all prints 0.25.
    std::printf("station_share_percent: %.2f\n", 100.0 * Median(station) / Median(total));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int units = 20;
    const QStringList args = QCoreApplication::arguments();
    // Accepts either no arguments or exactly the option with its value; anything else prints the
    // usage and returns 2, which keeps it apart from the 1 of a failed run.
    if (args.size() == 3 && args[1] == QLatin1String("--units")) {
        // toInt gives 0 for text that is no number, which becomes one unit, so the medians have a
        // value to work on.
        units = std::max(1, args[2].toInt());
    } else if (args.size() != 1) {
        std::fprintf(stderr, "usage: station_bench [--units N]\n");
        return 2;
    }
    return Run(units);
}
