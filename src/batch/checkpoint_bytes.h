// The byte layout of checkpoint files: whole numbers in little-endian
// order whatever the machine, doubles as their IEEE 754 bits, texts and
// lists with their length first. A writer appends to a byte string; a
// reader takes from one and remembers when it ran past the end, so that a
// damaged file is refused rather than read beyond. Used by checkpoint.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct byte_writer {
    std::string bytes;
    void put_u32(uint32_t value);
    void put_u64(uint64_t value);
    void put_i64(int64_t value) { put_u64(static_cast<uint64_t>(value)); }
    void put_double(double value);
    void put_text(const std::string& text);
    void put_doubles(const std::vector<double>& values);
};

struct byte_reader {
    const std::string* bytes;
    size_t position = 0;
    bool failed = false;  // a read went past the end, or a length was impossible
    uint32_t take_u32();
    uint64_t take_u64();
    int64_t take_i64() { return static_cast<int64_t>(take_u64()); }
    double take_double();
    std::string take_text();
    // A list of at most limit doubles.
    std::vector<double> take_doubles(uint64_t limit);
    // count bytes from here, or nullptr when fewer are left.
    const char* take_bytes(uint64_t count);
};
