// The library's only entry point for the media framework.
#include <new>

#include "Log.h"
#include "PRCryptoFactory.h"
#include "PRCryptoPlugin.h"

extern "C" PR_EXPORT android::CryptoFactory *createCryptoFactory() {
    PR_LOGD("createCryptoFactory()");
    // Null when there is no memory: no exception crosses into the framework.
    return new (std::nothrow) android::PRCryptoFactory();
}
