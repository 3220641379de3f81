// The trusted client's decrypt calls: video into secure buffers, audio in
// place, and the WMDRM10 preparation, which this client does not support.
#include <cstdint>
#include <vector>

#include "ClientState.h"
#include "SampleLayout.h"
#include "playready.h"

namespace swtrusted {

namespace {

// PLAYREADY_ION_VIDEO_BUFFER: the most a video call takes in one piece.
constexpr uint64_t kVideoChunkSize = 2048000;
constexpr size_t kWmdrmTrailerSize = 15;

// The committed, unlost decrypt context, or the status that refuses it.
int32_t usableContext(ClientState &state, uint32_t decryptContextId,
                      const DecryptContext **context) {
    const DecryptContext *found = state.handles.findDecrypt(decryptContextId);
    if (found == nullptr || !found->committed) {
        return kStatusBadHandle;
    }
    if (found->lostStatus != 0) {
        return found->lostStatus;
    }
    *context = found;
    return 0;
}

// The plugin hands a longer video sample over in chunks: each call passes
// the sample's start as `in` and the table unchanged but for record 0's
// encryptedLength, set to the chunk's length, while `out` advances by
// k x kVideoChunkSize. The call names no chunk, so it is read off the
// destination: `out` at a positive multiple of the chunk size into its
// secure buffer, or record 0 exactly one chunk long, makes a chunk call.
bool isChunkCall(uint64_t outOffset, uint64_t firstLength) {
    return (outOffset > 0 && outOffset % kVideoChunkSize == 0) || firstLength == kVideoChunkSize;
}

// Record 0's real encrypted length in a chunk call. One keystream runs
// through the records, so it is the distance to record 1's position; with
// record 0 alone, its encrypted part reaches to the chunk's end.
uint64_t chunkedFirstLength(const SampleLayout &layout, uint64_t chunkEnd) {
    const Subsample first = layout.record(0);
    if (layout.count() == 1) {
        return chunkEnd > first.begin ? chunkEnd - first.begin : 0;
    }
    const Subsample second = layout.record(1);
    const uint64_t firstPosition = first.start.block * 16 + first.start.byteOffset;
    const uint64_t secondPosition = second.start.block * 16 + second.start.byteOffset;
    return secondPosition - firstPosition;  // wraps to a length inOrder() refuses
}

int32_t decryptVideo(ClientState &state, uint32_t decryptContextId, const SampleDescriptor *table,
                     uint8_t count, const uint8_t *in, void *out) {
    const DecryptContext *context = nullptr;
    if (const int32_t status = usableContext(state, decryptContextId, &context)) {
        return status;
    }
    if (table == nullptr || count == 0) {
        return kStatusBadArgument;
    }
    SampleLayout layout(table, count);
    if (layout.hasWmdrmRecord()) {
        return kStatusWmdrmUnsupported;
    }
    SecureSpan span;
    if (!state.buffers.resolve(out, &span)) {
        return kStatusOutOfBounds;
    }
    // The sample bytes [begin, end) this call writes, sample byte begin to out.
    uint64_t begin = 0;
    uint64_t end = 0;
    const uint64_t firstLength = layout.record(0).length;
    const bool chunk = isChunkCall(span.offset, firstLength);
    if (chunk) {
        begin = span.offset;
        end = begin + firstLength;
        layout.setFirstLength(chunkedFirstLength(layout, end));
    }
    uint64_t sampleEnd = 0;
    if (!layout.inOrder(&sampleEnd)) {
        return kStatusBadArgument;
    }
    if (!chunk) {
        end = sampleEnd;
    }
    if (!span.fits(end - begin)) {
        return kStatusOutOfBounds;
    }
    if (in == nullptr && end > begin) {
        return kStatusBadArgument;
    }
    uint8_t *destination = span.storage + span.offset;
    return layout.transform(context->key, in, begin, end, destination) ? 0 : kStatusCipherFailure;
}

int32_t decryptAudio(ClientState &state, uint32_t decryptContextId, const SampleDescriptor *table,
                     uint8_t count, uint8_t *buffer) {
    const DecryptContext *context = nullptr;
    if (const int32_t status = usableContext(state, decryptContextId, &context)) {
        return status;
    }
    if (table == nullptr || count == 0 || buffer == nullptr) {
        return kStatusBadArgument;
    }
    const SampleLayout layout(table, count);
    if (layout.hasWmdrmRecord()) {
        return kStatusWmdrmUnsupported;
    }
    const uint64_t room = UINTPTR_MAX - reinterpret_cast<uintptr_t>(buffer);
    for (size_t i = 0; i < count; ++i) {
        if (layout.record(i).end() > room) {
            return kStatusOutOfBounds;
        }
    }
    return layout.decryptInPlace(context->key, buffer) ? 0 : kStatusCipherFailure;
}

void appendTable(std::vector<uint8_t> &bytes, const SampleDescriptor *table, uint8_t count) {
    appendBytes(bytes, table, count * sizeof(SampleDescriptor));
}

}  // namespace

}  // namespace swtrusted

using swtrusted::addressOf;
using swtrusted::appendBytes;
using swtrusted::ClientState;
using swtrusted::serveCall;

extern "C" int32_t playready_reader_initdecrypt(uint32_t decryptContextId, const uint8_t *trailer,
                                                uint32_t sampleLength) {
    return serveCall(
        "playready_reader_initdecrypt", {decryptContextId, addressOf(trailer), sampleLength},
        [&](std::vector<uint8_t> &bytes) {
            appendBytes(bytes, trailer, swtrusted::kWmdrmTrailerSize);
        },
        [&](ClientState &state) {
            // The WMDRM10 cipher is out of this client's scope.
            return state.handles.findDecrypt(decryptContextId) != nullptr
                       ? swtrusted::kStatusWmdrmUnsupported
                       : swtrusted::kStatusBadHandle;
        });
}

extern "C" int32_t playready_reader_decrypt(uint32_t decryptContextId,
                                            const SampleDescriptor *table, uint8_t count,
                                            const uint8_t *in, void *out) {
    return serveCall(
        "playready_reader_decrypt",
        {decryptContextId, addressOf(table), count, addressOf(in), addressOf(out)},
        [&](std::vector<uint8_t> &bytes) { swtrusted::appendTable(bytes, table, count); },
        [&](ClientState &state) {
            return swtrusted::decryptVideo(state, decryptContextId, table, count, in, out);
        });
}

extern "C" int32_t playready_reader_decrypt_audio(uint32_t decryptContextId,
                                                  const SampleDescriptor *table, uint8_t count,
                                                  uint8_t *buffer) {
    return serveCall(
        "playready_reader_decrypt_audio",
        {decryptContextId, addressOf(table), count, addressOf(buffer)},
        [&](std::vector<uint8_t> &bytes) { swtrusted::appendTable(bytes, table, count); },
        [&](ClientState &state) {
            return swtrusted::decryptAudio(state, decryptContextId, table, count, buffer);
        });
}
