// The shared link state: the one request in flight, the one queued task, the
// byte buffers and the settings the link runs with.
//
// Threads: the communication thread owns LinkState outright. The main thread
// reaches the link only through LinkInbox (the task slot, frames to send at
// once, the settings snapshot, serial-port commands) and CaptureHandOver; both
// are safe to use from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include <QHostAddress>
#include <QString>

#include "link/modbus_frame.h"
#include "link/wakeup.h"
#include "registers/register_map.h"

namespace vantrel {

inline constexpr std::size_t kWordSlots = 1024;
inline constexpr std::size_t kRxBufferSize = 16384;
inline constexpr std::size_t kLuaFileCapacity = 1 << 20;

// Task codes: also the sequencer step at which each task starts.
inline constexpr std::int32_t kTaskRead = 1000;
inline constexpr std::int32_t kTaskWriteSingle = 1100;
inline constexpr std::int32_t kTaskWriteMultiple = 1200;
inline constexpr std::int32_t kTaskWriteCoils = 1300;
inline constexpr std::int32_t kTaskLuaDownload = 300;
inline constexpr std::int32_t kTaskScan = 4000;

// Owned by the communication thread.
struct LinkState {
    std::int32_t SeqStep = 0;
    // The request in flight: replies are decoded against it.
    std::uint16_t PendingRegister = 0;
    std::uint16_t PendingValue = 0;
    std::uint16_t PendingCount = 0;
    std::array<std::uint16_t, kWordSlots> PendingWords{};
    bool ReplyReceived = false;

    std::array<std::uint8_t, kRxBufferSize> RxBuffer{};
    std::uint32_t RxLength = 0;
    std::array<std::uint8_t, kRxBufferSize> EchoBuffer{};
    std::uint32_t EchoLength = 0;
    // Construction area of the 64H, 65H and 15H frames. A 15H record keeps
    // the bytes of the previous frame beyond its data, so this persists.
    std::array<std::uint8_t, frame::kTxBufferSize> TxBuffer{};
    std::uint16_t TxLength = 0;
};

struct QueuedTask {
    std::int32_t QueuedTaskCode = 0;
    std::uint16_t QueuedRegister = 0;
    std::uint16_t QueuedValue = 0;
    std::uint16_t QueuedCount = 0;
    std::array<std::uint16_t, kWordSlots> QueuedWords{};
};

// What the communication thread needs to know of the program's controls,
// published as one snapshot.
struct LinkSettings {
    int commInterface = 2;  // 0 Ethernet, 1 WiFi, 2 USB
    QString ipAddress = QStringLiteral("192.168.1.211");
    // ipAddress as its publisher resolved it (a host name looked up once per
    // change of the text, see host_address.h); null: ipAddress is taken as
    // an IP address as it stands.
    QHostAddress resolvedAddress;
    QString portText = QStringLiteral("30010");  // converted at every send
    QString broadcastAddress = QStringLiteral("255.255.255.255");
    bool autoRefresh = false;
    int depthIndex = 0;  // item of the sample-depth list
    bool batchUpgrade = false;

    bool UsesSerial() const { return commInterface == 2; }
};

struct SerialSettings {
    QString portName;
    qint32 baudRate = 2000000;
    int dataBits = 8;
    int parity = 0;  // 0 none, 2 even, 3 odd, 4 space, 5 mark (QSerialPort's values)
    int stopBits = 1;
    int flowControl = 0;
};

// A frame built on the main thread and sent by the communication thread
// between sequencer requests, with the in-flight record its builder makes.
struct AtOnceFrame {
    std::uint64_t order = 0;  // when the user asked for it, among tasks and frames
    bool broadcast = false;
    bool recordsInFlight = false;  // 03H/06H/10H/0FH builders record; 64H/65H do not
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
    std::uint16_t count = 0;
    std::uint16_t length = 0;
    std::array<std::uint8_t, frame::kMaxFrame> bytes{};
};

enum class SerialCommand { None, Open, Close };

// The main thread's side of the link. Every member function is thread-safe.
class LinkInbox {
  public:
    LinkInbox();

    void Publish(const LinkSettings& settings);
    LinkSettings Settings() const;
    // Grows with every Publish, so a reader copies the snapshot only when it changed.
    std::uint64_t SettingsVersion() const { return version_.load(std::memory_order_acquire); }

    // The one-slot queue: a task queued before the sequencer took the last
    // one replaces it. Fields first, TaskPending last.
    void QueueWriteRegister(std::uint16_t reg, std::uint16_t value);
    // Refuses (false, nothing queued) more words than one 10H frame carries.
    bool QueueWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words);
    void QueueWriteCoils(std::uint16_t firstCoil, std::uint16_t count,
                         std::span<const std::uint8_t> bytes);
    void QueueReadRegisters(std::uint16_t reg, std::uint16_t count);
    void QueueScan();
    // Returns false (nothing queued) for a file above 1 MiB. An empty file
    // goes out as one block of length 0.
    bool QueueLuaDownload(std::span<const std::uint8_t> file);

    bool TaskPending() const { return pending_.load(std::memory_order_acquire); }
    // Communication thread: clears TaskPending, then copies the task.
    bool TakeTask(QueuedTask& task, std::vector<std::uint8_t>& file);

    // Frames to send at once, in the order the user acted: a frame waits for
    // a task queued before it. A newer write to the same registers replaces
    // one still waiting, so a dragged control never sends stale values.
    // False when the frame could not be built (too long) or too many wait.
    bool SendReadRegisters(std::uint16_t reg, std::uint16_t count);
    bool SendWriteRegister(std::uint16_t reg, std::uint16_t value);
    bool SendWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words);
    bool BroadcastWriteRegisters(const frame::Mac& mac, std::uint16_t reg,
                                 std::span<const std::uint16_t> words);
    bool SendLuaCommand(std::span<const std::uint8_t> text);
    // The next frame, unless a task queued before it is still waiting.
    bool TakeAtOnce(AtOnceFrame& out);
    // Drops the frames waiting to be sent; returns how many there were.
    std::size_t DiscardAtOnce();

    // Serial port open/close requests, carried out by the communication thread.
    void RequestSerialOpen(const SerialSettings& settings);
    void RequestSerialClose();
    SerialCommand TakeSerialCommand(SerialSettings& settings);

    // Report the next write-multiple acknowledgement ("写寄存器成功").
    void SetReportWriteOk() { reportWriteOk_.store(true, std::memory_order_release); }
    bool TakeReportWriteOk() { return reportWriteOk_.exchange(false, std::memory_order_acq_rel); }

    // Becomes readable whenever something above arrives, so the
    // communication thread wakes at once instead of at its next poll.
    Wakeup& WakeSignal() { return wakeup_; }

  private:
    void Queue(const QueuedTask& task);
    bool PushAtOnce(AtOnceFrame& f);

    mutable std::mutex mutex_;
    LinkSettings settings_;
    std::atomic<std::uint64_t> version_{0};
    QueuedTask task_;
    std::uint64_t submitted_ = 0;  // counts tasks and frames as the user asks for them
    std::uint64_t taskOrder_ = 0;
    std::vector<std::uint8_t> file_;
    std::atomic<bool> pending_{false};
    static constexpr std::size_t kAtOnceSlots = 16;
    std::vector<AtOnceFrame> atOnce_;  // ring of kAtOnceSlots, allocated once
    std::size_t atOnceHead_ = 0;
    std::size_t atOnceCount_ = 0;
    // Lets the communication thread skip the lock on passes with nothing new.
    std::atomic<bool> anyAtOnce_{false};
    std::atomic<bool> anySerialCommand_{false};
    SerialCommand serialCommand_ = SerialCommand::None;
    SerialSettings serialSettings_;
    std::atomic<bool> reportWriteOk_{false};
    Wakeup wakeup_;
};

// A finished capture, handed from the sequencer to whoever shows it.
// The sequencer copies a capture in and raises WaveReady; the consumer reads
// Ch1()/Ch2() only while WaveReady is set and clears it when done; the
// sequencer does not fetch again until then.
class CaptureHandOver {
  public:
    CaptureHandOver();
    bool WaveReady() const { return ready_.load(std::memory_order_acquire); }
    void ClearWaveReady() { ready_.store(false, std::memory_order_release); }
    const std::vector<float>& Ch1() const { return ch1_; }
    const std::vector<float>& Ch2() const { return ch2_; }
    // Samples per channel of the capture (the depth when it was fetched).
    int Depth() const { return depth_; }

    // Communication thread only.
    void Publish(const std::vector<float>& ch1, const std::vector<float>& ch2, int depth);

  private:
    std::atomic<bool> ready_{false};
    std::vector<float> ch1_;
    std::vector<float> ch2_;
    int depth_ = 0;
};

}  // namespace vantrel
