// The Trusted PlayReady client as the plugin calls it. The client runs the
// PlayReady engine in the trusted execution environment; every licence and
// key operation goes through these functions. Handles are unsigned 32-bit
// values, 0 meaning none; results are signed 32-bit statuses, 0 for success.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the trusted side reads its records in little-endian order");

// One record of the table that the trusted decrypt calls read, one per
// subsample. 26 bytes back to back with no gaps: neither the records nor
// their multi-byte fields are aligned, so every access goes through the
// packed type and never through a wider pointer.
struct __attribute__((packed)) SampleDescriptor {
    uint32_t encryptedLength;  // encrypted bytes of the subsample
    uint32_t encryptedOffset;  // offset of its first encrypted byte in the sample
    uint8_t iv[8];             // IV bytes 0 to 7 (zero on the WMDRM10 path)
    uint64_t blockOffset;      // encrypted bytes before this subsample / 16
    uint8_t byteOffset;        // encrypted bytes before this subsample % 16
    uint8_t isWmdrm;           // 1 on the WMDRM10 path
};

static_assert(sizeof(SampleDescriptor) == 26, "descriptor records are 26 bytes");
static_assert(offsetof(SampleDescriptor, encryptedLength) == 0, "record layout");
static_assert(offsetof(SampleDescriptor, encryptedOffset) == 4, "record layout");
static_assert(offsetof(SampleDescriptor, iv) == 8, "record layout");
static_assert(offsetof(SampleDescriptor, blockOffset) == 16, "record layout");
static_assert(offsetof(SampleDescriptor, byteOffset) == 24, "record layout");
static_assert(offsetof(SampleDescriptor, isWmdrm) == 25, "record layout");
static_assert(alignof(SampleDescriptor) == 1, "records are walked with a 26-byte stride");

// One right of a licence binding: the right's name as four UTF-16LE code
// units, two bytes without a value, then the name's character count.
struct __attribute__((packed)) PlayReadyRight {
    uint16_t name[4];
    uint8_t unused[2];
    uint32_t nameLength;
};

static_assert(sizeof(PlayReadyRight) == 14, "a right record is 14 bytes");
static_assert(offsetof(PlayReadyRight, nameLength) == 10, "right record layout");

// The most one decrypt call takes, the size of the trusted side's buffers:
// video for playready_reader_decrypt, audio for
// playready_reader_decrypt_audio. A longer sample goes in chunks of this size.
constexpr uint32_t PLAYREADY_ION_VIDEO_BUFFER = 2048000;
constexpr uint32_t PLAYREADY_ION_AUDIO_BUFFER = 49152;

// The bytes that end a WMDRM10 sample, as playready_reader_initdecrypt
// reads them.
constexpr uint32_t PLAYREADY_WMDRM_TRAILER_SIZE = 15;

#ifdef __cplusplus
extern "C" {
#endif

// Creates an application context and stores its handle in *appContextId.
int32_t playready_initialize(uint32_t *appContextId);

// Resets the trusted side for the application context, which serves on
// under its handle; a non-zero decrypt context is released.
int32_t playready_reinitialize(uint32_t appContextId, uint32_t decryptContextId,
                               uint32_t auxHandle);

// Attaches to trusted session `sessionNumber` (1 to 10) and stores that
// session's application context in *appContextId.
int32_t playready_duplicate_ctx(uint32_t sessionNumber, uint32_t *appContextId);

// Releases a non-zero application context with all its decrypt contexts;
// with appContextId 0 releases the decrypt context alone.
int32_t playready_uninitialize(uint32_t appContextId, uint32_t decryptContextId,
                               uint32_t auxHandle);

// Sets the content for the next binding: a PlayReady header, or a 16-byte
// key ID in GUID byte order.
int32_t playready_set_header(uint32_t appContextId, const uint8_t *data, uint32_t size);

// Binds the licence for the set content and rights; stores the new decrypt
// context in *decryptContextId.
int32_t playready_reader_bind(uint32_t appContextId, const PlayReadyRight *const *rights,
                              uint32_t rightCount, uint32_t *decryptContextId);

// Commits the binding of decryptContextId.
int32_t playready_reader_commit(uint32_t appContextId, uint32_t decryptContextId);

// Prepares a WMDRM10 sample: the sample's last PLAYREADY_WMDRM_TRAILER_SIZE
// bytes and its length.
int32_t playready_reader_initdecrypt(uint32_t decryptContextId, const uint8_t *trailer,
                                     uint32_t sampleLength);

// Decrypts the bytes that `table` selects from `in` into the secure buffer
// that `out` refers to.
int32_t playready_reader_decrypt(uint32_t decryptContextId, const SampleDescriptor *table,
                                 uint8_t count, const uint8_t *in, void *out);

// Decrypts the bytes that `table` selects in place in `buffer`.
int32_t playready_reader_decrypt_audio(uint32_t decryptContextId, const SampleDescriptor *table,
                                       uint8_t count, uint8_t *buffer);

#ifdef __cplusplus
}
#endif
