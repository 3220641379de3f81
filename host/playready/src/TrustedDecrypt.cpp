// The trusted client's decrypt calls: video into secure buffers, audio in
// place, and the WMDRM10 preparation, which this client does not support.
#include <cstdint>
#include <vector>

#include "ClientState.h"
#include "SampleLayout.h"
#include "playready.h"

namespace swtrusted {

namespace {

// PLAYREADY_ION_VIDEO_BUFFER and PLAYREADY_ION_AUDIO_BUFFER: the most a
// video or an audio call takes in one piece.
constexpr uint64_t kVideoChunkSize = 2048000;
constexpr uint64_t kAudioChunkSize = 49152;
constexpr size_t kWmdrmTrailerSize = 15;

// The committed, unlost decrypt context, or the status that refuses it.
int32_t usableContext(ClientState &state, uint32_t decryptContextId, DecryptContext **context) {
    DecryptContext *found = state.handles.findDecrypt(decryptContextId);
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
    DecryptContext *context = nullptr;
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
    if (end == begin) {
        return 0;
    }
    if (in == nullptr) {
        return kStatusBadArgument;
    }
    uint8_t *destination = span.storage + span.offset;
    return layout.transform(context->key, in + begin, begin, end, destination)
               ? 0
               : kStatusCipherFailure;
}

// The plugin hands a longer audio sample over in chunks too: each call
// passes the table unchanged but for record 0's encryptedLength, set to the
// chunk's length, and the buffer advanced by k x kAudioChunkSize. Normal
// memory tells nothing of k, so the context remembers where the next chunk
// of a split sample is expected. A call whose record 0 is exactly one chunk
// long starts a split sample (or is a whole one-chunk sample, which the
// same reading decrypts alike).
bool isAudioChunkCall(const AudioChunkTrail &trail, const SampleDescriptor *table, uint8_t count,
                      const uint8_t *buffer, uint64_t firstLength, uint64_t *offset) {
    if (trail.nextBuffer != 0 && trail.table == table && trail.count == count &&
        trail.nextBuffer == reinterpret_cast<uintptr_t>(buffer)) {
        *offset = trail.nextOffset;
        return true;
    }
    *offset = 0;
    return firstLength == kAudioChunkSize;
}

int32_t decryptAudio(ClientState &state, uint32_t decryptContextId, const SampleDescriptor *table,
                     uint8_t count, uint8_t *buffer) {
    DecryptContext *context = nullptr;
    if (const int32_t status = usableContext(state, decryptContextId, &context)) {
        return status;
    }
    if (table == nullptr || count == 0 || buffer == nullptr) {
        return kStatusBadArgument;
    }
    SampleLayout layout(table, count);
    if (layout.hasWmdrmRecord()) {
        return kStatusWmdrmUnsupported;
    }
    AudioChunkTrail &trail = context->audioTrail;
    const uint64_t firstLength = layout.record(0).length;
    uint64_t begin = 0;
    const bool chunk = isAudioChunkCall(trail, table, count, buffer, firstLength, &begin);
    trail.nextBuffer = 0;
    uint64_t end = begin + firstLength;
    if (chunk) {
        layout.setFirstLength(chunkedFirstLength(layout, end));
    }
    uint64_t sampleEnd = 0;
    if (!layout.inOrder(&sampleEnd)) {
        return kStatusBadArgument;
    }
    if (!chunk) {
        // A whole sample is never longer than one chunk: a longer table is
        // a chunk that cannot be placed. Nothing is written for it.
        if (sampleEnd > kAudioChunkSize) {
            return kStatusBadArgument;
        }
        end = sampleEnd;
    }
    if (!layout.transform(context->key, buffer, begin, end, buffer)) {
        return kStatusCipherFailure;
    }
    if (chunk && firstLength == kAudioChunkSize) {
        trail = AudioChunkTrail{table, count,
                                reinterpret_cast<uintptr_t>(buffer + kAudioChunkSize), end};
    }
    return 0;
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
