// Reads a fuzzer's input as a sequence of choices. Past the end every read
// gives zero, so a harness never has to check the length between reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vantrel::fuzz {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    std::size_t Left() const { return n_; }
    std::uint8_t Byte() {
        if (n_ == 0) {
            return 0;
        }
        --n_;
        return *p_++;
    }
    std::uint16_t Word() {
        const std::uint8_t high = Byte();
        return static_cast<std::uint16_t>((high << 8) | Byte());
    }
    // Up to `n` bytes, pointing into the input (valid while it lives).
    const std::uint8_t* Take(std::size_t& n) {
        n = std::min(n, n_);
        const std::uint8_t* taken = p_;
        p_ += n;
        n_ -= n;
        return taken;
    }
    std::size_t Copy(std::uint8_t* out, std::size_t n) {
        const std::uint8_t* from = Take(n);
        std::copy_n(from, n, out);
        return n;
    }

  private:
    const std::uint8_t* p_;
    std::size_t n_;
};

}  // namespace vantrel::fuzz
