// What the link reports: log lines, decoded blocks and state changes, each a
// small struct, all of them one variant. A report travels through one call,
// LinkEvents::Report, so the relays between the link and its clients never
// change when a report is added.
//
// Adding a report: its struct here (or beside the feature that alone knows
// its fields, included here), its name in LinkReport's list, the place that
// raises it (`events.Report(report::Name{...})`) and the receivers that show
// it (a handler in their TakeReport call).
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include <QString>

#include "calib/calib_block.h"
#include "discovery/device_record.h"
#include "readings/live_readings.h"

namespace vantrel {

// The log a line belongs in: the main window's log, the calibration
// window's log, or the Lua output.
enum class LogTarget { Main, Calib, LuaOut };

struct SerialStatus {
    bool open = false;
    QString portName;
    qint32 baudRate = 0;
    int parity = 0;  // QSerialPort::Parity
    QString error;   // set when the last open or close failed
    // Closed by the link because the port went away (cable pulled, device
    // node gone, reads failing); the link opens it again by itself.
    bool lost = false;
};

// Where a firmware-upgrade text goes: on LabelUpgrade and as a line of the
// main log, as a log line only, or on the label only.
enum class UpgradeShow { LabelAndLog, Log, Label };

namespace report {

struct LogLine {
    LogTarget target = LogTarget::Main;
    QString text;
};
// A line of text the instrument printed on its serial port.
struct SerialLine {
    QString text;
};

struct GpioMeterBlock {
    readings::GpioMeterBlock block;
};
struct AdcBlock {
    readings::AdcValues values{};
};
struct CalibBlock {
    calib::CalibBlock block;
};
// A scan answer, stored at `index` of the device table.
struct DeviceFound {
    discovery::DeviceRecord record;
    int index = 0;
};
// Every accepted 03H reply but wave blocks, with the register it was decoded
// against. `data` points into the receive buffer: it is valid only during
// the call, and a receiver that keeps it copies it.
struct RegistersRead {
    std::uint16_t reg = 0;
    std::span<const std::uint8_t> data;
};
// 06H, 10H and 0FH acknowledgements: register and value (06H) or count.
// The 65H acknowledgement of a Lua command comes with register and value 0.
struct WriteAcknowledged {
    std::uint8_t function = 0;
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
};
struct ExceptionReply {
    std::uint8_t function = 0;
    std::uint8_t code = 0;
};

// A capture is in the hand-over and WaveReady is set. The samples stay
// there: the report names the event, a receiver reads the hand-over.
struct CaptureReady {};
// The waveform cycle threw the capture it was fetching away, unshown: the
// request for `reg` (the capture start, a wave block, or the live read that
// proves the capture) went unanswered in time, or a reply out of turn came
// while it was awaited. CaptureHandOver counts them.
struct CaptureAbandoned {
    std::uint16_t reg = 0;
};
// While captures come: how many the waveform cycle handed over per second,
// from one capture to the first one a second or more after it.
struct CaptureRate {
    double perSecond = 0.0;
};
// A task ended: answered, or given up after its time-out.
struct TaskFinished {
    std::int32_t taskCode = 0;
    bool answered = false;
};
struct SerialStateChanged {
    SerialStatus status;
};
// Over the network: the instrument has left `timeouts` requests in a row
// unanswered, the settings' limit or more; reported at the limit and at
// every time-out after it. `sinceAnswerMs` is the time since its last
// answer, -1 when it has not answered since the link started.
struct NotAnswering {
    int timeouts = 0;
    std::int64_t sinceAnswerMs = -1;
};
// The first answer after NotAnswering.
struct AnsweringAgain {};

// The firmware upgrade: a step's text; the percent of the image acknowledged
// with the seconds counted for it; one unit written (and reset outside batch
// mode) or given up, with its CPU id in hex when it was read (else empty),
// the image's bytes and the unit's seconds.
struct UpgradeMessage {
    UpgradeShow how = UpgradeShow::LabelAndLog;
    QString text;
};
struct UpgradeProgress {
    int percent = 0;
    int seconds = 0;
};
struct UpgradeUnitDone {
    QString cpuId;
    std::uint32_t bytes = 0;
    double seconds = 0.0;
    bool ok = false;
};

}  // namespace report

using LinkReport =
    std::variant<report::LogLine, report::SerialLine, report::GpioMeterBlock, report::AdcBlock,
                 report::CalibBlock, report::DeviceFound, report::RegistersRead,
                 report::WriteAcknowledged, report::ExceptionReply, report::CaptureReady,
                 report::CaptureAbandoned, report::CaptureRate, report::TaskFinished,
                 report::SerialStateChanged, report::NotAnswering, report::AnsweringAgain,
                 report::UpgradeMessage, report::UpgradeProgress, report::UpgradeUnitDone>;

}  // namespace vantrel
