#include "HandleRegistry.h"

namespace swtrusted {

uint32_t HandleRegistry::nextHandle(uint32_t base, uint32_t *last) {
    *last = *last + 1 < kHandleRange ? *last + 1 : 1;  // base itself is never issued
    return base + *last;
}

uint32_t HandleRegistry::createApp(uint32_t sessionNumber) {
    const uint32_t handle = nextHandle(kAppHandleBase, &mLastApp);
    mApps[handle].sessionNumber = sessionNumber;
    return handle;
}

uint32_t HandleRegistry::createDecrypt(uint32_t appContextId, const Key &key) {
    const uint32_t handle = nextHandle(kDecryptHandleBase, &mLastDecrypt);
    DecryptContext &context = mDecrypts[handle];
    context.appContextId = appContextId;
    context.key = key;
    return handle;
}

AppContext *HandleRegistry::findApp(uint32_t appContextId) {
    if (appContextId == 0) {
        return &mDefaultApp;
    }
    auto found = mApps.find(appContextId);
    return found == mApps.end() ? nullptr : &found->second;
}

DecryptContext *HandleRegistry::findDecrypt(uint32_t decryptContextId) {
    auto found = mDecrypts.find(decryptContextId);
    return found == mDecrypts.end() ? nullptr : &found->second;
}

void HandleRegistry::releaseApp(uint32_t appContextId) {
    for (auto it = mDecrypts.begin(); it != mDecrypts.end();) {
        it = it->second.appContextId == appContextId ? mDecrypts.erase(it) : std::next(it);
    }
    mApps.erase(appContextId);
}

void HandleRegistry::releaseDecrypt(uint32_t decryptContextId) {
    mDecrypts.erase(decryptContextId);
}

void HandleRegistry::markAllLost(int32_t status) {
    for (auto &entry : mApps) {
        entry.second.lostStatus = status;
    }
    for (auto &entry : mDecrypts) {
        entry.second.lostStatus = status;
    }
}

void HandleRegistry::clear() {
    mDefaultApp = AppContext{};
    mApps.clear();
    mDecrypts.clear();
}

}  // namespace swtrusted
