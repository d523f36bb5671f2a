#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of a fuzzer's input, one at a time; zeros once they run out.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    // The next four bytes, big-endian.
    uint32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | next();
        }
        return value;
    }
    template <typename T> const T &pick(const std::vector<T> &from) {
        return from[next() % from.size()];
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};
