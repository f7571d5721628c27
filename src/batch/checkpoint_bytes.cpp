/*
 * Every read goes through take_bytes, whose failed flag stays set, so a caller can take a whole
 * run of fields and test failed once at the end. Values taken after a failure come back as zero or
 * empty.
 */
#include "batch/checkpoint_bytes.h"

#include <cstring>

void byte_writer::put_u32(uint32_t value) {
    // 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

void byte_writer::put_u64(uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

void byte_writer::put_double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u64(bits);
}

void byte_writer::put_text(const std::string& text) {
    put_u64(text.size());
    bytes += text;
}

void byte_writer::put_doubles(const std::vector<double>& values) {
    put_u64(values.size());
    for (double value : values) put_double(value);
}

const char* byte_reader::take_bytes(uint64_t count) {
    // position never exceeds the size, so this subtraction cannot wrap, whereas position + count
    // could with a huge damaged length.
    if (failed || count > bytes->size() - position) {
        failed = true;
        return nullptr;
    }
    const char* at = bytes->data() + position;
    position += count;
    return at;
}

uint32_t byte_reader::take_u32() {
    const char* at = take_bytes(4);
    uint32_t value = 0;
    // Without the uint8_t cast a byte such as 0x80 would be sign-extended where char is signed,
    // and set the higher bits too.
    for (int i = 0; at != nullptr && i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(at[i])) << (8 * i);
    return value;
}

uint64_t byte_reader::take_u64() {
    const char* at = take_bytes(8);
    uint64_t value = 0;
    for (int i = 0; at != nullptr && i < 8; ++i) value |= static_cast<uint64_t>(static_cast<uint8_t>(at[i])) << (8 * i);
    return value;
}

double byte_reader::take_double() {
    uint64_t bits = take_u64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string byte_reader::take_text() {
    uint64_t length = take_u64();
    const char* at = take_bytes(length);
    return at == nullptr ? std::string() : std::string(at, length);
}

std::vector<double> byte_reader::take_doubles(uint64_t limit) {
    uint64_t count = take_u64();
    // Checked before the vector is allocated; dividing by 8 avoids the overflow of count * 8.
    if (count > limit || count > (bytes->size() - position) / 8) {
        failed = true;
        return {};
    }
    std::vector<double> values(count);
    for (double& value : values) value = take_double();
    return values;
}
