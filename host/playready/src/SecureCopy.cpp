// The secure copy service: clear bytes from normal memory into a secure
// buffer, which the caller cannot write itself.
#include <cstring>

#include "ClientState.h"
#include "content_protection.h"

namespace swtrusted {

namespace {

// The copy itself, done outside the state lock.
struct CopyWork {
    const uint8_t *src = nullptr;
    uint8_t *dst = nullptr;
    size_t size = 0;

    int32_t run() const {
        if (size > 0) {
            std::memcpy(dst, src, size);
        }
        return 0;
    }
    void undo(ClientState & /*state*/) const {}
};

int32_t prepareCopy(ClientState &state, uint32_t appContextId, const uint8_t *src, uint32_t size,
                    void *dst, CopyWork *work) {
    const AppContext *app = state.handles.findApp(appContextId);
    if (app == nullptr) {
        return kStatusBadHandle;
    }
    if (app->lostStatus != 0) {
        return app->lostStatus;
    }
    if (src == nullptr && size > 0) {
        return kStatusBadArgument;
    }
    SecureSpan span;
    if (!state.buffers.resolve(dst, &span) || !span.fits(size)) {
        return kStatusOutOfBounds;
    }
    *work = CopyWork{src, span.storage + span.offset, size};
    return 0;
}

}  // namespace

}  // namespace swtrusted

extern "C" int32_t Content_Protection_Copy(uint32_t appContextId, const uint8_t *src, uint32_t size,
                                           void *dst, uint32_t flags, uint32_t *status,
                                           uint32_t reserved) {
    using swtrusted::addressOf;
    return swtrusted::serveCallUnlocked<swtrusted::CopyWork>(
        "Content_Protection_Copy",
        {appContextId, addressOf(src), size, addressOf(dst), flags, addressOf(status), reserved},
        swtrusted::noBytes, [&](swtrusted::ClientState &state, swtrusted::CopyWork *work) {
            return swtrusted::prepareCopy(state, appContextId, src, size, dst, work);
        });
}
