// The trusted client's context and licence calls: application contexts,
// content, and the binding of decrypt contexts.
#include <cstring>
#include <string>
#include <vector>

#include "ClientState.h"
#include "HeaderKeyIds.h"
#include "playready.h"

namespace swtrusted {

namespace {

constexpr uint32_t kMaxRightNameLength = 4;

int32_t createAppContext(ClientState &state, uint32_t *appContextId) {
    if (appContextId == nullptr) {
        return kStatusBadArgument;
    }
    *appContextId = state.handles.createApp(0);
    return 0;
}

int32_t resetAppContext(ClientState &state, uint32_t appContextId, uint32_t decryptContextId,
                        uint32_t auxHandle) {
    if (appContextId == 0 && decryptContextId == 0 && auxHandle == 0) {
        ++state.hdcpResets;  // the HDCP flag reset
        return 0;
    }
    AppContext *app = state.handles.findApp(appContextId);
    if (app == nullptr ||
        (decryptContextId != 0 && state.handles.findDecrypt(decryptContextId) == nullptr)) {
        return kStatusBadHandle;
    }
    if (decryptContextId != 0) {
        state.handles.releaseDecrypt(decryptContextId);
    }
    app->content.clear();
    return 0;
}

int32_t duplicateContext(ClientState &state, uint32_t sessionNumber, uint32_t *appContextId) {
    if (appContextId == nullptr) {
        return kStatusBadArgument;
    }
    if (!SessionTable::exists(sessionNumber)) {
        return kStatusNoSuchSession;
    }
    *appContextId = state.handles.createApp(sessionNumber);
    return 0;
}

int32_t releaseContexts(ClientState &state, uint32_t appContextId, uint32_t decryptContextId) {
    if (appContextId == 0) {
        if (state.handles.findDecrypt(decryptContextId) == nullptr) {
            return kStatusBadHandle;
        }
        state.handles.releaseDecrypt(decryptContextId);
        return 0;
    }
    if (state.handles.findApp(appContextId) == nullptr) {
        return kStatusBadHandle;
    }
    // A decrypt context named along with its application goes too, even if
    // it was bound on another one.
    state.handles.releaseDecrypt(decryptContextId);
    state.handles.releaseApp(appContextId);
    return 0;
}

int32_t setHeader(ClientState &state, uint32_t appContextId, const uint8_t *data, uint32_t size) {
    AppContext *app = state.handles.findApp(appContextId);
    if (app == nullptr) {
        return kStatusBadHandle;
    }
    if (data == nullptr) {
        return kStatusBadArgument;
    }
    return parseContentKeyIds(data, size, &app->content);
}

// The right names asked for; false for a missing record or a name length
// outside 1 to 4.
bool decodeRights(const PlayReadyRight *const *rights, uint32_t count,
                  std::vector<std::string> *names) {
    for (uint32_t i = 0; i < count; ++i) {
        if (rights[i] == nullptr) {
            return false;
        }
        PlayReadyRight right;
        std::memcpy(&right, rights[i], sizeof right);
        if (right.nameLength == 0 || right.nameLength > kMaxRightNameLength) {
            return false;
        }
        std::string name;
        for (uint32_t c = 0; c < right.nameLength; ++c) {
            const uint16_t unit = right.name[c];
            name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        names->push_back(name);
    }
    return true;
}

// The content a binding on `app` is for: the set header's, else its
// session's. Empty when there is none.
std::vector<KeyId> bindingContent(const ClientState &state, const AppContext &app) {
    if (!app.content.empty()) {
        return app.content;
    }
    if (const KeyId *kid = state.sessions.content(app.sessionNumber)) {
        return {*kid};
    }
    return {};
}

int32_t bindLicence(ClientState &state, uint32_t appContextId, const PlayReadyRight *const *rights,
                    uint32_t rightCount, uint32_t *decryptContextId) {
    const AppContext *app = state.handles.findApp(appContextId);
    if (app == nullptr) {
        return kStatusBadHandle;
    }
    std::vector<std::string> names;
    if (rights == nullptr || rightCount == 0 || decryptContextId == nullptr ||
        !decodeRights(rights, rightCount, &names)) {
        return kStatusBadArgument;
    }
    const std::vector<KeyId> content = bindingContent(state, *app);
    if (content.empty()) {
        return kStatusNoContent;
    }
    // The first key ID whose licence grants every right asked for.
    for (const KeyId &kid : content) {
        if (const Licence *licence = state.licences.granting(kid, names)) {
            *decryptContextId = state.handles.createDecrypt(appContextId, licence->key);
            return 0;
        }
    }
    return kStatusNoLicence;
}

int32_t commitBinding(ClientState &state, uint32_t appContextId, uint32_t decryptContextId) {
    DecryptContext *context = state.handles.findDecrypt(decryptContextId);
    if (state.handles.findApp(appContextId) == nullptr || context == nullptr ||
        context->appContextId != appContextId) {
        return kStatusBadHandle;
    }
    context->committed = true;
    return 0;
}

void appendRights(std::vector<uint8_t> &bytes, const PlayReadyRight *const *rights,
                  uint32_t count) {
    for (uint32_t i = 0; rights != nullptr && i < count; ++i) {
        appendBytes(bytes, rights[i], sizeof(PlayReadyRight));
    }
}

}  // namespace

}  // namespace swtrusted

using swtrusted::addressOf;
using swtrusted::appendBytes;
using swtrusted::ClientState;
using swtrusted::noBytes;
using swtrusted::serveCall;

extern "C" int32_t playready_initialize(uint32_t *appContextId) {
    return serveCall(
        "playready_initialize", {addressOf(appContextId)}, noBytes,
        [&](ClientState &state) { return swtrusted::createAppContext(state, appContextId); });
}

extern "C" int32_t playready_reinitialize(uint32_t appContextId, uint32_t decryptContextId,
                                          uint32_t auxHandle) {
    return serveCall("playready_reinitialize", {appContextId, decryptContextId, auxHandle}, noBytes,
                     [&](ClientState &state) {
                         return swtrusted::resetAppContext(state, appContextId, decryptContextId,
                                                           auxHandle);
                     });
}

extern "C" int32_t playready_duplicate_ctx(uint32_t sessionNumber, uint32_t *appContextId) {
    return serveCall("playready_duplicate_ctx", {sessionNumber, addressOf(appContextId)}, noBytes,
                     [&](ClientState &state) {
                         return swtrusted::duplicateContext(state, sessionNumber, appContextId);
                     });
}

extern "C" int32_t playready_uninitialize(uint32_t appContextId, uint32_t decryptContextId,
                                          uint32_t auxHandle) {
    return serveCall("playready_uninitialize", {appContextId, decryptContextId, auxHandle}, noBytes,
                     [&](ClientState &state) {
                         return swtrusted::releaseContexts(state, appContextId, decryptContextId);
                     });
}

extern "C" int32_t playready_set_header(uint32_t appContextId, const uint8_t *data, uint32_t size) {
    return serveCall(
        "playready_set_header", {appContextId, addressOf(data), size},
        [&](std::vector<uint8_t> &bytes) { appendBytes(bytes, data, size); },
        [&](ClientState &state) { return swtrusted::setHeader(state, appContextId, data, size); });
}

extern "C" int32_t playready_reader_bind(uint32_t appContextId, const PlayReadyRight *const *rights,
                                         uint32_t rightCount, uint32_t *decryptContextId) {
    return serveCall(
        "playready_reader_bind",
        {appContextId, addressOf(rights), rightCount, addressOf(decryptContextId)},
        [&](std::vector<uint8_t> &bytes) { swtrusted::appendRights(bytes, rights, rightCount); },
        [&](ClientState &state) {
            return swtrusted::bindLicence(state, appContextId, rights, rightCount,
                                          decryptContextId);
        });
}

extern "C" int32_t playready_reader_commit(uint32_t appContextId, uint32_t decryptContextId) {
    return serveCall("playready_reader_commit", {appContextId, decryptContextId}, noBytes,
                     [&](ClientState &state) {
                         return swtrusted::commitBinding(state, appContextId, decryptContextId);
                     });
}
