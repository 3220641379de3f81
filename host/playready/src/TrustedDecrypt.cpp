// The trusted client's decrypt calls: video into secure buffers, audio in
// place, and the WMDRM10 preparation, which this client does not support.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ClientState.h"
#include "SampleLayout.h"
#include "playready.h"

namespace swtrusted {

namespace {

// The most a video or an audio call takes in one piece.
constexpr uint64_t kVideoChunkSize = PLAYREADY_ION_VIDEO_BUFFER;
constexpr uint64_t kAudioChunkSize = PLAYREADY_ION_AUDIO_BUFFER;
static_assert(ChunkTrail::kMaxTableBytes == 255 * sizeof(SampleDescriptor),
              "the trail holds the largest table a call can name");

// The decrypt context, or the status that refuses it. A lost context ends
// any chunked sample under way on it.
int32_t usableContext(ClientState &state, uint32_t decryptContextId, DecryptContext **context) {
    DecryptContext *found = state.handles.findDecrypt(decryptContextId);
    if (found == nullptr || !found->committed) {
        return kStatusBadHandle;
    }
    if (found->lostStatus != 0) {
        found->trail.open = false;
        return found->lostStatus;
    }
    *context = found;
    return 0;
}

// One decrypt call as the client reads it.
struct DecryptCall {
    bool video;
    const SampleDescriptor *table;
    uint8_t count;
    const uint8_t *in;  // video: the sample's source
    uint8_t *buffer;    // audio: the sample, decrypted in place
    uintptr_t out;      // video: the destination reference; audio: the buffer

    uint64_t limit() const { return video ? kVideoChunkSize : kAudioChunkSize; }
    size_t tableBytes() const { return count * sizeof(SampleDescriptor); }
};

// The sample bytes [begin, end) that one call writes, and whether the
// sample may go on in a next call.
struct Window {
    uint64_t begin = 0;
    uint64_t end = 0;
    bool continuable = false;
};

// The chunk protocol, as the plugin speaks it: a sample longer
// than one call takes (`limit`) is handed over in chunks of `limit` bytes,
// the last one shorter or equal. Every chunk call passes the same source
// (video), the same table but for record 0's encryptedLength, rewritten to
// the chunk's length, and a destination advanced by the chunks before it.
// Nothing in a call names its chunk, so the client reads it off the call
// before it on the same decrypt context, never off addresses:
//
// - a continuation: the previous call was a full chunk of a longer sample,
//   and this one names the same source, the same table (address, count and
//   every byte but record 0's length), and the destination exactly one
//   chunk further on: it covers the next chunk of the sample;
// - otherwise a new sample: whole when its table, read as it stands, fits
//   one call; else the first chunk of a split sample, which needs record 0
//   rewritten to exactly `limit` bytes.
//
// Record 0's own length is lost to the rewrite. With more records it is
// the keystream distance to record 1 (one keystream runs through the
// records); with record 0 alone its encrypted bytes run to the end of the
// chunk. What does not fit (a short chunk that does not end the sample, a
// chunk past the sample's end, a split sample that one call would take) is
// refused with kStatusBadArgument: the client never guesses.
bool continues(const ChunkTrail &trail, const DecryptCall &call) {
    if (!trail.open || trail.video != call.video || trail.table != call.table ||
        trail.count != call.count || trail.nextOut != call.out ||
        (call.video && trail.in != call.in)) {
        return false;
    }
    // Bytes 0 to 3 are record 0's encryptedLength, the one field rewritten.
    const auto *bytes = reinterpret_cast<const uint8_t *>(call.table);
    return std::memcmp(bytes + 4, trail.records.data() + 4, call.tableBytes() - 4) == 0;
}

// Record 0's encrypted length in a split sample with more than one record:
// the keystream distance from record 0 to record 1.
bool splitFirstLength(const SampleLayout &layout, uint64_t *length) {
    const Subsample first = layout.record(0);
    const Subsample second = layout.record(1);
    if (first.start.block > UINT64_MAX / 16 || second.start.block > UINT64_MAX / 16) {
        return false;
    }
    const uint64_t firstPosition = first.start.block * 16 + first.start.byteOffset;
    const uint64_t secondPosition = second.start.block * 16 + second.start.byteOffset;
    if (secondPosition < firstPosition) {
        return false;
    }
    *length = secondPosition - firstPosition;
    return true;
}

// Places `call` in its sample: the window it writes, with `layout` set to
// the sample's real record 0. *firstLength receives what a continuation
// needs of record 0 (more than one record: its real length).
int32_t placeCall(const ChunkTrail &trail, const DecryptCall &call, SampleLayout &layout,
                  Window *window, uint64_t *firstLength) {
    const uint64_t limit = call.limit();
    const uint64_t length = layout.record(0).length;  // as handed over
    const bool single = call.count == 1;
    uint64_t begin = 0;
    if (continues(trail, call)) {
        if (length == 0 || length > limit) {
            return kStatusBadArgument;
        }
        begin = trail.nextBegin;
        *firstLength = trail.firstLength;
    } else {
        uint64_t literalEnd = 0;
        if (layout.inOrder(&literalEnd) && literalEnd <= limit) {
            // A whole sample. With record 0 alone and exactly one call
            // long, it may also be the first chunk of a longer one: both
            // readings write the same bytes, and a continuation may follow.
            *window = Window{0, literalEnd, single && length == limit};
            *firstLength = length;
            return 0;
        }
        if (length != limit) {
            return kStatusBadArgument;  // longer than a call, and no first chunk
        }
        if (!single && !splitFirstLength(layout, firstLength)) {
            return kStatusBadArgument;
        }
    }
    const uint64_t end = begin + length;
    if (single) {
        // Record 0 alone: its encrypted bytes run through the chunk.
        const uint64_t offset = layout.record(0).begin;
        layout.setFirstLength(end > offset ? end - offset : 0);
    } else {
        layout.setFirstLength(*firstLength);
    }
    uint64_t sampleEnd = 0;
    if (!layout.inOrder(&sampleEnd)) {
        return kStatusBadArgument;
    }
    if (!single) {
        // The chunks tile the sample: full ones, then the one that ends it.
        // A sample that one call takes is never split.
        if (sampleEnd <= begin || length != std::min(limit, sampleEnd - begin) ||
            (begin == 0 && sampleEnd <= limit)) {
            return kStatusBadArgument;
        }
    }
    *window = Window{begin, end, length == limit && (single || end < sampleEnd)};
    return 0;
}

// Notes where the sample goes on after a successful call, or that it ends.
void recordTrail(ChunkTrail &trail, const DecryptCall &call, const Window &window,
                 uint64_t firstLength) {
    trail.open = window.continuable;
    if (!trail.open) {
        return;
    }
    trail.video = call.video;
    trail.table = call.table;
    trail.count = call.count;
    trail.in = call.video ? call.in : nullptr;
    trail.nextOut = call.out + static_cast<uintptr_t>(window.end - window.begin);
    trail.nextBegin = window.end;
    trail.firstLength = firstLength;
    std::memcpy(trail.records.data(), call.table, call.tableBytes());
}

// The cipher work of an accepted decrypt call: sample bytes [begin, end)
// from `in` to `out` (each starting at sample byte `begin`), done outside
// the state lock with a copy of the context's key.
struct DecryptWork {
    uint32_t decryptContextId = 0;
    Key key{};
    const SampleDescriptor *table = nullptr;
    uint8_t count = 0;
    uint64_t firstLength = 0;  // record 0's encrypted length in the sample
    const uint8_t *in = nullptr;
    uint8_t *out = nullptr;
    uint64_t begin = 0;
    uint64_t end = 0;

    int32_t run() const {
        if (begin == end) {
            return 0;
        }
        SampleLayout layout(table, count);
        layout.setFirstLength(firstLength);
        return layout.transform(key, in, begin, end, out) ? 0 : kStatusCipherFailure;
    }

    // A call whose cipher failed ends the sample, as any failed call does.
    void undo(ClientState &state) const {
        if (DecryptContext *context = state.handles.findDecrypt(decryptContextId)) {
            context->trail.open = false;
        }
    }
};

// Places `call` in its sample and finds where its bytes go: the window it
// writes, and in *work what is left to do.
int32_t placeWindow(ClientState &state, const DecryptContext &context, const DecryptCall &call,
                    Window *window, uint64_t *firstLength, DecryptWork *work) {
    if (call.table == nullptr || call.count == 0 || (!call.video && call.buffer == nullptr)) {
        return kStatusBadArgument;
    }
    SampleLayout layout(call.table, call.count);
    if (layout.hasWmdrmRecord()) {
        return kStatusWmdrmUnsupported;
    }
    if (const int32_t status = placeCall(context.trail, call, layout, window, firstLength)) {
        return status;
    }
    work->key = context.key;
    work->table = call.table;
    work->count = call.count;
    work->firstLength = layout.record(0).length;
    work->begin = window->begin;
    work->end = window->end;
    if (!call.video) {
        // In place: the buffer's first byte is sample byte window->begin.
        work->in = call.buffer;
        work->out = call.buffer;
        return 0;
    }
    const uint64_t size = window->end - window->begin;
    SecureSpan span;
    if (!state.buffers.resolve(reinterpret_cast<const void *>(call.out), &span) ||
        !span.fits(size)) {
        return kStatusOutOfBounds;
    }
    if (size == 0) {
        return 0;
    }
    if (call.in == nullptr) {
        return kStatusBadArgument;
    }
    work->in = call.in + window->begin;
    work->out = span.storage + span.offset;
    return 0;
}

int32_t prepareDecrypt(ClientState &state, uint32_t decryptContextId, const DecryptCall &call,
                       DecryptWork *work) {
    DecryptContext *context = nullptr;
    if (const int32_t status = usableContext(state, decryptContextId, &context)) {
        return status;
    }
    work->decryptContextId = decryptContextId;
    Window window;
    uint64_t firstLength = 0;
    const int32_t status = placeWindow(state, *context, call, &window, &firstLength, work);
    if (status == 0) {
        // Before the cipher has run: a failure there closes the trail again.
        recordTrail(context->trail, call, window, firstLength);
    } else {
        context->trail.open = false;  // a failed call ends the sample
    }
    return status;
}

DecryptCall videoCall(const SampleDescriptor *table, uint8_t count, const uint8_t *in, void *out) {
    return DecryptCall{true, table, count, in, nullptr, reinterpret_cast<uintptr_t>(out)};
}

DecryptCall audioCall(const SampleDescriptor *table, uint8_t count, uint8_t *buffer) {
    return DecryptCall{false, table, count, nullptr, buffer, reinterpret_cast<uintptr_t>(buffer)};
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
            appendBytes(bytes, trailer, PLAYREADY_WMDRM_TRAILER_SIZE);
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
    return swtrusted::serveCallUnlocked<swtrusted::DecryptWork>(
        "playready_reader_decrypt",
        {decryptContextId, addressOf(table), count, addressOf(in), addressOf(out)},
        [&](std::vector<uint8_t> &bytes) { swtrusted::appendTable(bytes, table, count); },
        [&](ClientState &state, swtrusted::DecryptWork *work) {
            return swtrusted::prepareDecrypt(state, decryptContextId,
                                             swtrusted::videoCall(table, count, in, out), work);
        });
}

extern "C" int32_t playready_reader_decrypt_audio(uint32_t decryptContextId,
                                                  const SampleDescriptor *table, uint8_t count,
                                                  uint8_t *buffer) {
    return swtrusted::serveCallUnlocked<swtrusted::DecryptWork>(
        "playready_reader_decrypt_audio",
        {decryptContextId, addressOf(table), count, addressOf(buffer)},
        [&](std::vector<uint8_t> &bytes) { swtrusted::appendTable(bytes, table, count); },
        [&](ClientState &state, swtrusted::DecryptWork *work) {
            return swtrusted::prepareDecrypt(state, decryptContextId,
                                             swtrusted::audioCall(table, count, buffer), work);
        });
}
