// Init-data field extraction: a byte scanner for a few fixed tags, and the
// three findings on which openSession decides. The init data is never
// parsed as XML.
#include <array>
#include <cstring>

#include "InitDataFindings.h"
#include "Log.h"
#include "PRCryptoPlugin.h"

namespace android {

namespace {

// The PlayReady header is UTF-16LE: each ASCII character becomes the
// character byte followed by a zero byte.
template <size_t N>
constexpr std::array<uint8_t, 2 * (N - 1)> utf16le(const char (&text)[N]) {
    std::array<uint8_t, 2 * (N - 1)> wide{};
    for (size_t i = 0; i + 1 < N; ++i) {
        wide[2 * i] = static_cast<uint8_t>(text[i]);
    }
    return wide;
}

// The head tag ends in a space: only a start tag with attributes matches.
constexpr auto kWrmHeaderHead = utf16le("<WRMHEADER ");
constexpr auto kWrmHeaderTail = utf16le("</WRMHEADER>");
constexpr char kEnvelopeHead[] = "<header>";
constexpr char kEnvelopeTail[] = "</header>";
constexpr char kSessionIdHead[] = "<sessionid>";
constexpr char kSessionIdTail[] = "</sessionid>";

constexpr uint32_t kMinSessionNumber = 1;
constexpr uint32_t kMaxSessionNumber = 10;

const uint8_t *bytes(const char *text) { return reinterpret_cast<const uint8_t *>(text); }

// True when the tag lies wholly inside data at p and equals the data there.
// The bound is "fits in what is left", which no length can make wrap.
bool tagAt(const uint8_t *data, uint32_t dataSize, uint32_t p, const uint8_t *tag,
           uint32_t tagLen) {
    return tagLen <= dataSize - p && memcmp(data + p, tag, tagLen) == 0;
}

uint32_t readLittleEndian(const uint8_t *data, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = size; i-- > 0;) {
        value = (value << 8) | data[i];
    }
    return value;
}

bool isSessionNumber(uint32_t value) {
    return value >= kMinSessionNumber && value <= kMaxSessionNumber;
}

}  // namespace

status_t PRCryptoPlugin::extractXmlField(const uint8_t *data, uint32_t dataSize,
                                         const uint8_t *headTag, uint32_t headLen,
                                         const uint8_t *tailTag, uint32_t tailLen, bool includeTags,
                                         const uint8_t **buffer, uint32_t *bufferSize) {
    PR_LOGD("extractXmlField, dataSize = %d", static_cast<int>(dataSize));
    if (dataSize == 0 || data == nullptr || headTag == nullptr || tailTag == nullptr) {
        PR_LOGE("extractXmlField invalid parameter!");
        return BAD_VALUE;
    }

    bool haveStart = false;
    uint32_t start = 0;
    uint32_t p = 0;
    while (p < dataSize) {
        if (data[p] != '<') {
            ++p;
        } else if (tagAt(data, dataSize, p, headTag, headLen)) {
            PR_LOGE("extractXmlField  found head tag");
            // A later head tag replaces the start: the last one before the
            // first tail tag wins.
            haveStart = true;
            start = includeTags ? p : p + headLen;
            p += includeTags ? 1 : 4;
        } else if (tagAt(data, dataSize, p, tailTag, tailLen)) {
            PR_LOGE("extractXmlField  found tail tag");
            const uint32_t end = includeTags ? p + tailLen : p;
            if (haveStart && start < end) {
                *buffer = data + start;
                *bufferSize = end - start;
                PR_LOGD("extractXmlField, *bufferSize = %d", static_cast<int>(*bufferSize));
                return OK;
            }
            break;  // the first tail tag ends the scan
        } else {
            ++p;
        }
    }

    PR_LOGE("extractXmlField invalid data!");
    *buffer = nullptr;
    *bufferSize = 0;
    return BAD_VALUE;
}

InitDataFindings PRCryptoPlugin::findInitDataFields(const uint8_t *data, uint32_t size) const {
    InitDataFindings found{};
    const uint8_t *span = nullptr;
    uint32_t spanSize = 0;

    if (extractXmlField(data, size, kWrmHeaderHead.data(), kWrmHeaderHead.size(),
                        kWrmHeaderTail.data(), kWrmHeaderTail.size(), true, &span,
                        &spanSize) == OK &&
        span != nullptr && spanSize != 0) {
        found.hasPlayReadyHeader = true;
        found.header = span;
        found.headerSize = spanSize;
    }

    if (extractXmlField(data, size, bytes(kEnvelopeHead), strlen(kEnvelopeHead),
                        bytes(kEnvelopeTail), strlen(kEnvelopeTail), false, &span,
                        &spanSize) == OK &&
        span != nullptr && spanSize != 0) {
        found.hasEnvelopeHeader = true;
    }

    // The sessionid content is a raw little-endian number, not text.
    if (extractXmlField(data, size, bytes(kSessionIdHead), strlen(kSessionIdHead),
                        bytes(kSessionIdTail), strlen(kSessionIdTail), false, &span,
                        &spanSize) == OK &&
        span != nullptr && spanSize >= 1 && spanSize <= 4) {
        const uint32_t number = readLittleEndian(span, spanSize);
        if (isSessionNumber(number)) {
            PR_LOGD("PRCryptoPlugin::openSession sessionId = %ld", logLong(number));
            found.hasSessionNumber = true;
            found.sessionNumber = number;
        }
    }

    // Exactly four bytes: the fourth byte names the session.
    if (size == 4) {
        const uint32_t value = readLittleEndian(data, 4);
        PR_LOGD("PRCryptoPlugin::openSession temp_sessionId = %ld", logLong(value));
        const uint32_t candidate = value >> 24;
        if (isSessionNumber(candidate)) {
            PR_LOGD("PRCryptoPlugin::openSession sessionId = %ld", logLong(candidate));
            found.hasSessionNumber = true;
            found.sessionNumber = candidate;
        }
    }
    return found;
}

}  // namespace android
