// A trusted side that answers every call at once with success and does
// nothing else: no cipher, no bookkeeping. The plugin's calls resolve to
// these at load time, as they would to the closed client on a device.
#include "InstantTrustedSide.h"

#include "TrustedSide.h"
#include "content_protection.h"
#include "playready.h"

namespace benchsupport {

namespace {

// Handles as a client would give them: non-zero.
constexpr uint32_t kAppContext = 1;
constexpr uint32_t kDecryptContext = 2;

InstantCalls gCalls;

}  // namespace

InstantCalls instantCalls() { return gCalls; }

void prepareTrustedSide(ClientSetup /*setup*/) { gCalls = InstantCalls{}; }

void settleTrustedSide() {}

void releaseTrustedSide() {}

}  // namespace benchsupport

extern "C" {

int32_t playready_initialize(uint32_t *appContextId) {
    *appContextId = benchsupport::kAppContext;
    return 0;
}

int32_t playready_reinitialize(uint32_t, uint32_t, uint32_t) { return 0; }

int32_t playready_duplicate_ctx(uint32_t, uint32_t *appContextId) {
    *appContextId = benchsupport::kAppContext;
    return 0;
}

int32_t playready_uninitialize(uint32_t, uint32_t, uint32_t) { return 0; }

int32_t playready_set_header(uint32_t, const uint8_t *, uint32_t) { return 0; }

int32_t playready_reader_bind(uint32_t, const PlayReadyRight *const *, uint32_t,
                              uint32_t *decryptContextId) {
    *decryptContextId = benchsupport::kDecryptContext;
    return 0;
}

int32_t playready_reader_commit(uint32_t, uint32_t) { return 0; }

int32_t playready_reader_initdecrypt(uint32_t, const uint8_t *, uint32_t) { return 0; }

int32_t playready_reader_decrypt(uint32_t, const SampleDescriptor *, uint8_t, const uint8_t *,
                                 void *) {
    ++benchsupport::gCalls.videoDecrypts;
    return 0;
}

int32_t playready_reader_decrypt_audio(uint32_t, const SampleDescriptor *, uint8_t, uint8_t *) {
    ++benchsupport::gCalls.audioDecrypts;
    return 0;
}

int32_t Content_Protection_Copy(uint32_t, const uint8_t *, uint32_t, void *, uint32_t, uint32_t *,
                                uint32_t) {
    ++benchsupport::gCalls.secureCopies;
    return 0;
}

}  // extern "C"
