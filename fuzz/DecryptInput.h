// The byte form of a list of decrypt calls, read by the decrypt fuzz
// target and written by the seed generator. Per call:
//   flags u8 (DecryptFlag bits), key u8 (KeyChoice, taken modulo its
//   count; kRawKey is followed by 16 bytes), mode u8 (0xff: u32 follows),
//   iv 16 bytes, count u8 (0xff: u32 follows), per listed subsample clear
//   and encrypted sizes as u8 (0xff: u32 follows), content seed u8. Small
//   sizes cost one byte, so most inputs stay small and fast.
// At most kMaxListed subsamples are listed whatever the count says; all
// values are little-endian and read as zero past the end of the input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CryptoAPI.h"

namespace fuzzsupport {

enum DecryptFlag : uint8_t {
    kSecure = 1 << 0,
    kNullKey = 1 << 1,
    kNullIv = 1 << 2,
    kNullSrc = 1 << 3,
    kNullDst = 1 << 4,
    kNullList = 1 << 5,
    kLoseSession = 1 << 6,        // mark the trusted contexts lost before the call
    kLostAnswersMinus1 = 1 << 7,  // ... answering -1 instead of 1
};

// Licensed key IDs 0 to kLicensedCount - 1, then these.
enum KeyChoice : uint8_t { kUnlicensedKey = 4, kZeroKey = 5, kRawKey = 6, kKeyChoices = 7 };

constexpr uint32_t kMaxListed = 251;  // one past the table: enough to be refused

struct DecryptCall {
    uint8_t flags = 0;
    uint8_t key = 0;
    std::array<uint8_t, 16> rawKey{};
    uint32_t mode = 1;
    std::array<uint8_t, 16> iv{};
    uint32_t count = 0;
    std::vector<android::CryptoPlugin::SubSample> listed;
    uint8_t seed = 0;
};

class InputReader {
public:
    InputReader(const uint8_t *data, size_t size) : mData(data), mSize(size) {}
    bool done() const { return mPos >= mSize; }
    uint8_t u8() { return mPos < mSize ? mData[mPos++] : 0; }
    uint32_t le(int width) {
        uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            value |= static_cast<uint32_t>(u8()) << (8 * i);
        }
        return value;
    }
    uint32_t escaped(int width) {
        const uint32_t value = le(width);
        return value == (width == 1 ? 0xffu : 0xffffu) ? le(4) : value;
    }
    DecryptCall call() {
        DecryptCall c;
        c.flags = u8();
        c.key = static_cast<uint8_t>(u8() % kKeyChoices);
        if (c.key == kRawKey) {
            for (auto &b : c.rawKey) b = u8();
        }
        c.mode = escaped(1);
        for (auto &b : c.iv) b = u8();
        c.count = escaped(1);
        const uint32_t listed = c.count < kMaxListed ? c.count : kMaxListed;
        for (uint32_t i = 0; i < listed && !done(); ++i) {
            const uint32_t clear = escaped(1);
            const uint32_t encrypted = escaped(1);
            c.listed.push_back({clear, encrypted});
        }
        c.seed = u8();
        return c;
    }

private:
    const uint8_t *mData;
    size_t mSize;
    size_t mPos = 0;
};

class InputWriter {
public:
    void u8(uint8_t value) { mBytes.push_back(value); }
    void le(uint32_t value, int width) {
        for (int i = 0; i < width; ++i) u8(static_cast<uint8_t>(value >> (8 * i)));
    }
    void escaped(uint32_t value, int width) {
        const uint32_t escape = width == 1 ? 0xffu : 0xffffu;
        if (value >= escape) {
            le(escape, width);
            le(value, 4);
        } else {
            le(value, width);
        }
    }
    void call(const DecryptCall &c) {
        u8(c.flags);
        u8(c.key);
        if (c.key == kRawKey) {
            for (uint8_t b : c.rawKey) u8(b);
        }
        escaped(c.mode, 1);
        for (uint8_t b : c.iv) u8(b);
        escaped(c.count, 1);
        for (const auto &s : c.listed) {
            escaped(s.mNumBytesOfClearData, 1);
            escaped(s.mNumBytesOfEncryptedData, 1);
        }
        u8(c.seed);
    }
    const std::vector<uint8_t> &bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

}  // namespace fuzzsupport
