// Trusted decryption of one described sample: pick (or bind) the decrypt
// context for the sample's key ID, then hand the sample to the trusted
// side, in chunks when it is larger than one trusted call takes.
#include <cstdio>
#include <cstring>

#include "Log.h"
#include "PRCryptoPlugin.h"

namespace android {

namespace {

unsigned logAddress(const void *pointer) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer));
}

void *advance(void *reference, uint64_t offset) {
    // The secure destination is an opaque reference: advance it as a number.
    return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(reference) +
                                    static_cast<uintptr_t>(offset));
}

// Formats up to 8 bytes as the dump lines do ("0X1, 0X2,0X3"), for samples
// shorter than a dump: only the bytes that exist are printed.
void formatShortDump(char (&text)[64], const uint8_t *bytes, uint32_t count) {
    size_t used = 0;
    text[0] = '\0';
    for (uint32_t i = 0; i < count && i < 8; ++i) {
        used += static_cast<size_t>(snprintf(text + used, sizeof(text) - used, "%s0X%x",
                                             i == 0 ? "" : (i == 1 ? ", " : ","), bytes[i]));
    }
}

// The verbose dumps, called only when verbose lines are on: out of line
// and cold, so that the sample path is laid out as short as with the lines
// compiled out.
__attribute__((noinline, cold)) void logVideoInput(const uint8_t *src, uint32_t len) {
    if (len >= 4) {
        PR_LOGV("PRCryptoPlugin::operate, in[0-3] = 0X%x, 0X%x,0X%x,0X%x", src[0], src[1], src[2],
                src[3]);
        const uint8_t *last = src + len - 4;
        PR_LOGV("PRCryptoPlugin::operate, in last 4-bytes = 0X%x, 0X%x,0X%x,0X%x", last[0], last[1],
                last[2], last[3]);
        return;
    }
    char dump[64];
    formatShortDump(dump, src, len);
    PR_LOGV("PRCryptoPlugin::operate, in[0-3] = %s", dump);
    PR_LOGV("PRCryptoPlugin::operate, in last 4-bytes = %s", dump);
}

__attribute__((noinline, cold)) void logAudioOutput(const uint8_t *dst, uint32_t len) {
    if (len >= 8) {
        PR_LOGV("PRCryptoPlugin::operate, out[0-7] = 0X%x, 0X%x,0X%x,0X%x,0X%x,0X%x,0X%x,0X%x",
                dst[0], dst[1], dst[2], dst[3], dst[4], dst[5], dst[6], dst[7]);
        const uint8_t *last = dst + len - 8;
        PR_LOGV(
            "PRCryptoPlugin::operate, out last 8-bytes = 0X%x, 0X%x,0X%x,0X%x,0X%x,0X%x,0X%x,0X%x",
            last[0], last[1], last[2], last[3], last[4], last[5], last[6], last[7]);
        return;
    }
    char dump[64];
    formatShortDump(dump, dst, len);
    PR_LOGV("PRCryptoPlugin::operate, out[0-7] = %s", dump);
    PR_LOGV("PRCryptoPlugin::operate, out last 8-bytes = %s", dump);
}

__attribute__((noinline, cold)) void logDecryptedAudio(const uint8_t *dst, uint32_t len) {
    if (len >= 8) {
        PR_LOGV(
            "PRCryptoPlugin::operate, decrypted audio out[0-7] = 0X%x, "
            "0X%x,0X%x,0X%x,0X%x,0X%x,0X%x,0X%x",
            dst[0], dst[1], dst[2], dst[3], dst[4], dst[5], dst[6], dst[7]);
        const uint8_t *last = dst + len - 8;
        PR_LOGV(
            "PRCryptoPlugin::operate, decrypted audio out last 8-bytes = 0X%x, "
            "0X%x,0X%x,0X%x,0X%x,0X%x,0X%x,0X%x",
            last[0], last[1], last[2], last[3], last[4], last[5], last[6], last[7]);
        return;
    }
    char dump[64];
    formatShortDump(dump, dst, len);
    PR_LOGV("PRCryptoPlugin::operate, decrypted audio out[0-7] = %s", dump);
    PR_LOGV("PRCryptoPlugin::operate, decrypted audio out last 8-bytes = %s", dump);
}

// The lines before a trusted call: the call's buffers and length, the
// bytes it starts from, and whether it goes in chunks.
__attribute__((noinline, cold)) void logVideoCall(const uint8_t *src, const void *dst, uint32_t len,
                                                  uint32_t limit) {
    PR_LOGV("PRCryptoPlugin::operate - video, in = 0X%x, out = 0X%x, len = %d", logAddress(src),
            logAddress(dst), static_cast<int>(len));
    logVideoInput(src, len);
    if (len <= limit) {
        PR_LOGV("PRCryptoPlugin::operate, len <= PLAYREADY_ION_VIDEO_BUFFER");
    } else {
        PR_LOGV("PRCryptoPlugin::operate, len > PLAYREADY_ION_VIDEO_BUFFER");
    }
}

__attribute__((noinline, cold)) void logAudioCall(const uint8_t *src, const uint8_t *dst,
                                                  uint32_t len, uint32_t limit) {
    PR_LOGV("PRCryptoPlugin::operate - audio, in = 0X%x, out = 0X%x, len = %d", logAddress(src),
            logAddress(dst), static_cast<int>(len));
    logAudioOutput(dst, len);
    if (len <= limit) {
        PR_LOGV("PRCryptoPlugin::operate, len <= PLAYREADY_ION_AUDIO_BUFFER");
    } else {
        PR_LOGV("PRCryptoPlugin::operate, len > PLAYREADY_ION_AUDIO_BUFFER");
    }
}

__attribute__((noinline, cold)) void logContextLookup(uint32_t decryptContextId) {
    PR_LOGV("PRCryptoPlugin::operate, decryptContextId = %lu",
            static_cast<unsigned long>(decryptContextId));
}

__attribute__((noinline, cold)) void logFoundSlot(int32_t slot, uint32_t decryptContextId) {
    PR_LOGV("PRCryptoPlugin::operate, found DCT slot=%d, decryptContextID=%d",
            static_cast<int>(slot), static_cast<int>(decryptContextId));
}

// Hands a sample longer than `limit` to the trusted side in chunks: chunk
// k at offset k x limit, with the first record's length set to the chunk's.
// The sample fails as a whole: the first chunk whose call fails ends it,
// and that call's status is the result. Letting the last chunk decide
// would pass a failed earlier chunk as success and leave a session lost in
// it unrecovered. The failing call keeps its left_len line, and the first
// record keeps its chunk's length.
template <typename TrustedCall>
status_t decryptInChunks(SampleDescriptor &first, uint32_t len, uint32_t limit,
                         TrustedCall callAt) {
    int64_t remaining = len;
    for (uint64_t offset = 0; offset < len; offset += limit) {
        first.encryptedLength = static_cast<uint32_t>(remaining < limit ? remaining : limit);
        const status_t result = callAt(offset);
        remaining -= limit;
        PR_LOGV("PRCryptoPlugin::operate, left_len = %d", static_cast<int>(remaining));
        if (result != OK) {
            return result;
        }
    }
    return OK;
}

}  // namespace

status_t PRCryptoPlugin::operate(const uint8_t *src, void *dst, uint32_t len) {
    status_t status = selectDecryptContext();
    if (status != OK) {
        return status;
    }
    if (mSecure != 0) {
        return decryptVideo(src, dst, len);
    }
    return decryptAudio(src, static_cast<uint8_t *>(dst), len);
}

status_t PRCryptoPlugin::selectDecryptContext() {
    // One reading of the flag for the lines around the lookup.
    const bool verbose = verboseLogging();
    if (verbose) {
        logContextLookup(mDecryptContextId);
    }
    const int32_t found = DCT_FindSlot(mKid);
    if (found >= 0) {
        DCT_GetValue(found, nullptr, &mDecryptContextId);
        if (verbose) {
            logFoundSlot(found, mDecryptContextId);
        }
        return OK;
    }
    if (mDecryptContextId != 0 && mAppContextId == 0) {
        PR_LOGE("PRCryptoPlugin::operate, decryptContextId=%d, appContextID=0",
                static_cast<int>(mDecryptContextId));
        return OK;
    }
    if (!isKidValid(mKid)) {
        return OK;  // clear video: decrypt with the context in use
    }

    const int32_t slot = DCT_OccupyEmptySlot();
    if (slot < 0) {
        PR_LOGE("PRCryptoPlugin::operate, Failed to get empty DCT slot = %d",
                static_cast<int>(slot));
        return kNoFreeSlot;
    }
    PR_LOGV("PRCryptoPlugin::operate, need to call setBindCommit to create decryptContextId");
    mDecryptContextId = 0;
    status_t status = setBindCommit(mKid, sizeof(mKid));
    if (status != OK) {
        PR_LOGE("PRCryptoPlugin::operate, setBindCommit failed, status = %d",
                static_cast<int>(status));
        // Give the slot back, so that failed bindings cannot use up the
        // table. A binding that closed the session has freed it already.
        if (mDct[slot].inUse != 0) {
            DCT_ReleaseSlot(slot);
        }
        return status;
    }
    PR_LOGV("PRCryptoPlugin::operate, setBindCommit success, status = %d",
            static_cast<int>(status));
    // A refused store only logs: the sample is decrypted all the same.
    DCT_SetValue(slot, mKid, mDecryptContextId);
    return OK;
}

status_t PRCryptoPlugin::decryptVideo(const uint8_t *src, void *dst, uint32_t len) {
    if (verboseLogging()) {
        logVideoCall(src, dst, len, kVideoChunkSize);
    }

    const auto count = static_cast<uint8_t>(mDescriptorCount);
    status_t result;
    if (len <= kVideoChunkSize) {
        result = playready_reader_decrypt(mDecryptContextId, mDescriptors, count, src, dst);
    } else {
        // Every chunk passes the unchanged source; only the destination
        // advances.
        result = decryptInChunks(mDescriptors[0], len, kVideoChunkSize, [&](uint64_t offset) {
            void *chunkDst = advance(dst, offset);
            PR_LOGV("PRCryptoPlugin::operate - video, fd = %d",
                    static_cast<int>(reinterpret_cast<intptr_t>(chunkDst)));
            return playready_reader_decrypt(mDecryptContextId, mDescriptors, count, src, chunkDst);
        });
    }
    if (result != OK) {
        PR_LOGE("operate:: the playready_reader_decrypt failed and returns = %d",
                static_cast<int>(result));
        return result;
    }
    PR_LOGV("operate:: the playready_reader_decrypt succeeds, and returns = %d",
            static_cast<int>(result));
    return OK;
}

status_t PRCryptoPlugin::decryptAudio(const uint8_t *src, uint8_t *dst, uint32_t len) {
    if (len != 0) {
        memmove(dst, src, len);
    }
    // The lines about the call come after the copy, which they show.
    if (verboseLogging()) {
        logAudioCall(src, dst, len, kAudioChunkSize);
    }

    const auto count = static_cast<uint8_t>(mDescriptorCount);
    status_t result;
    if (len <= kAudioChunkSize) {
        result = playready_reader_decrypt_audio(mDecryptContextId, mDescriptors, count, dst);
    } else {
        result = decryptInChunks(mDescriptors[0], len, kAudioChunkSize, [&](uint64_t offset) {
            return playready_reader_decrypt_audio(mDecryptContextId, mDescriptors, count,
                                                  dst + offset);
        });
    }
    if (result != OK) {
        PR_LOGE("operate:: the playready_decrypt_audio failed and returns = %d",
                static_cast<int>(result));
        return result;
    }
    if (verboseLogging()) {
        PR_LOGV("operate:: the playready_decrypt_audio succeeds, and returns = %d",
                static_cast<int>(result));
        logDecryptedAudio(dst, len);
    }
    return OK;
}

}  // namespace android
