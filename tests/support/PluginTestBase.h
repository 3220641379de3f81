// What every plugin test starts from, whichever way it reaches the plugin:
// a freshly reset software trusted client, a capture of every log line,
// and licences for a few key IDs. Nothing here needs the plugin's symbols.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CencReference.h"
#include "InitData.h"
#include "host_log.h"
#include "trusted_client_control.h"

namespace testdata {

// A key ID as the framework gives it (UUID order) and its content key.
constexpr Uuid kKid = {0x10, 0x77, 0xef, 0xec, 0xc0, 0xb2, 0x4d, 0x02,
                       0xac, 0xe3, 0x3c, 0x1e, 0x52, 0xe2, 0xfb, 0x4b};
constexpr Key kKey = {0x3c, 0x9a, 0x12, 0x55, 0x80, 0x01, 0xfe, 0x6b,
                      0x27, 0x44, 0xd0, 0x0e, 0x9f, 0x31, 0xa8, 0x5c};

// Key ID number n (n > 0), distinct from kKid, with a key of its own.
Uuid numberedKid(int n);
Key numberedKey(int n);

// A secure buffer of the software client, freed with the object.
class SecureBuffer {
public:
    explicit SecureBuffer(size_t size);
    ~SecureBuffer();
    SecureBuffer(const SecureBuffer &) = delete;
    SecureBuffer &operator=(const SecureBuffer &) = delete;

    void *reference() const { return mReference; }
    std::vector<uint8_t> read(size_t offset, size_t size) const;

private:
    void *mReference;
};

class PluginTestBase : public ::testing::Test {
protected:
    void SetUp() override;

    // Adds the licence of kKid, or of numberedKid(n) for n > 0.
    static void addLicence(int n = 0);

    // Journal function names, and whether the log holds `text` at `priority`.
    static std::vector<std::string> calls() { return swtrusted::journalFunctions(); }
    bool logged(const std::string &text, int priority) const {
        return log.count(text, priority) > 0;
    }

    hostlog::LogCapture log;
};

}  // namespace testdata
