// Common ground of the software trusted client's tests: a freshly reset
// client per test, an independent AES-128-CTR reference on plain EVP, and
// descriptor tables laid out the way the plugin writes them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "content_protection.h"
#include "playready.h"
#include "trusted_client_control.h"

namespace swtest {

using Bytes = std::vector<uint8_t>;

constexpr swtrusted::KeyId kKid = {0xec, 0xef, 0x77, 0x10, 0xb2, 0xc0, 0x02, 0x4d,
                                   0xac, 0xe3, 0x3c, 0x1e, 0x52, 0xe2, 0xfb, 0x4b};
constexpr swtrusted::Key kKey = {0x3c, 0x9a, 0x12, 0x55, 0x80, 0x01, 0xfe, 0x6b,
                                 0x27, 0x44, 0xd0, 0x0e, 0x9f, 0x31, 0xa8, 0x5c};
constexpr uint8_t kIv[8] = {0x61, 0x0a, 0x33, 0xe4, 0x09, 0x7c, 0xd2, 0x5b};

struct Part {
    uint32_t clear;
    uint32_t encrypted;
};

// EVP AES-128-CTR over `in` from the 16-byte counter block `counter`.
Bytes evpCtr(const swtrusted::Key &key, const uint8_t (&counter)[16], const Bytes &in);

// The expected transform of a sample: one keystream from counter block
// iv || 0 runs through the encrypted parts in order; clear parts pass.
Bytes referenceTransform(const swtrusted::Key &key, const Bytes &sample,
                         const std::vector<Part> &layout);

// The table for `layout`, as the plugin fills it in.
std::vector<SampleDescriptor> describe(const std::vector<Part> &layout);
size_t sampleLength(const std::vector<Part> &layout);

Bytes patternBytes(size_t size, uint8_t seed);
Bytes readBack(const void *buffer, size_t size);

// The "Play" right, as the plugin asks for it.
PlayReadyRight playRight();

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override { swtrusted::reset(); }
    void TearDown() override { swtrusted::reset(); }

    static uint32_t newApp();
    // Sets `kid` as the content of `app`, binds "Play" and commits; returns
    // the decrypt context, 0 on failure.
    static uint32_t bindCommitted(uint32_t app, const swtrusted::KeyId &kid = kKid);
    static int32_t bindPlay(uint32_t app, uint32_t *decryptContextId);
};

}  // namespace swtest
