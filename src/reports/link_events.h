// How the link reports: log lines, decoded blocks and state changes. Called
// on the communication thread; a program that shows them in windows hands
// them over to its main thread (see QtLinkEvents).
#pragma once

#include <cstdint>
#include <span>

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

class LinkEvents {
  public:
    virtual ~LinkEvents() = default;

    virtual void LogLine(LogTarget target, const QString& text);
    // A line of text the instrument printed on its serial port.
    virtual void SerialLine(const QString& text);

    virtual void GpioMeterBlock(const readings::GpioMeterBlock& block);
    virtual void AdcBlock(const readings::AdcValues& values);
    virtual void CalibBlock(const calib::CalibBlock& block);
    // A scan answer, stored at `index` of the device table.
    virtual void DeviceFound(const discovery::DeviceRecord& record, int index);
    // Every accepted 03H reply but wave blocks, with the register it was
    // decoded against.
    virtual void RegistersRead(std::uint16_t reg, std::span<const std::uint8_t> data);
    // 06H, 10H and 0FH acknowledgements: register and value (06H) or count.
    // The 65H acknowledgement of a Lua command comes with register and value 0.
    virtual void WriteAcknowledged(std::uint8_t function, std::uint16_t reg, std::uint16_t value);
    virtual void ExceptionReply(std::uint8_t function, std::uint8_t code);

    // A capture is in the hand-over and WaveReady is set.
    virtual void CaptureReady();
    // The waveform cycle threw the capture it was fetching away, unshown:
    // the request for `reg` (the capture start, a wave block, or the live
    // read that proves the capture) went unanswered in time, or a reply out
    // of turn came while it was awaited. CaptureHandOver counts them.
    virtual void CaptureAbandoned(std::uint16_t reg);
    // A task ended: answered, or given up after its time-out.
    virtual void TaskFinished(std::int32_t taskCode, bool answered);
    virtual void SerialStateChanged(const SerialStatus& status);
    // Over the network: the instrument has left `timeouts` requests in a row
    // unanswered, the settings' limit or more; reported at the limit and at
    // every time-out after it. `sinceAnswerMs` is the time since its last
    // answer, -1 when it has not answered since the link started.
    virtual void NotAnswering(int timeouts, std::int64_t sinceAnswerMs);
    // The first answer after NotAnswering.
    virtual void AnsweringAgain();

    // The firmware upgrade: a step's text; the percent of the image
    // acknowledged with the seconds counted for it; one unit written (and
    // reset outside batch mode) or given up, with its CPU id in hex when it
    // was read (else empty), the image's bytes and the unit's seconds.
    virtual void UpgradeMessage(UpgradeShow how, const QString& text);
    virtual void UpgradeProgress(int percent, int seconds);
    virtual void UpgradeUnitDone(const QString& cpuId, std::uint32_t bytes, double seconds,
                                 bool ok);
};

}  // namespace vantrel
