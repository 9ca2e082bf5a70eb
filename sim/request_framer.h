// Splits the byte stream of the serial link into request frames. A serial
// read may hold part of a frame, one frame or several; there is no framing
// but the CRC, so each function code's possible lengths are tried in turn.
// Bytes that cannot start a frame are skipped one at a time, so a good
// request after noise, a truncated frame or a bad CRC is still found; if the
// noise looks like the start of a long frame, the quiet line after the
// request (Flush) settles it, as the silence between frames does in RTU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel::sim {

class RequestFramer {
  public:
    // Above the longest frame, so a partial frame always fits.
    static constexpr std::size_t kCapacity = 8192;

    RequestFramer() { buffer_.reserve(kCapacity); }

    // Appends bytes and calls onFrame(const uint8_t*, size_t) for each
    // complete frame, in order.
    template <typename OnFrame>
    void Push(const std::uint8_t* data, std::size_t length, OnFrame&& onFrame) {
        for (std::size_t done = 0; done < length;) {
            const std::size_t n = std::min(length - done, kCapacity - buffer_.size());
            buffer_.insert(buffer_.end(), data + done, data + done + n);
            done += n;
            Drain(false, onFrame);
        }
    }

    // The line has been quiet: whatever is still incomplete never will be.
    // Frames found behind the stale bytes are still delivered.
    template <typename OnFrame>
    void Flush(OnFrame&& onFrame) {
        Drain(true, onFrame);
    }

    bool HasPending() const { return !buffer_.empty(); }

  private:
    enum class Scan { Frame, NeedMore, Garbage };

    // Looks at the bytes from `start`: a frame (and its length), too few
    // bytes to tell, or bytes that cannot start a frame.
    Scan Examine(std::size_t start, std::size_t& length) const;

    template <typename OnFrame>
    void Drain(bool flush, OnFrame& onFrame) {
        std::size_t start = 0;
        while (start < buffer_.size()) {
            std::size_t length = 0;
            const Scan scan = Examine(start, length);
            if (scan == Scan::Frame) {
                onFrame(buffer_.data() + start, length);
                start += length;
            } else if (scan == Scan::Garbage || flush) {
                ++start;
            } else {
                break;
            }
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start));
    }

    std::vector<std::uint8_t> buffer_;
};

}  // namespace vantrel::sim
