// The framework's error-detail string, for host callers and tests. A null
// text reads as the empty string.
#include "AString.h"

namespace android {

AString::AString() = default;

AString::AString(const char *text) : mText(text != nullptr ? text : "") {}

void AString::setTo(const char *text) { mText = text != nullptr ? text : ""; }

const char *AString::c_str() const { return mText.c_str(); }

size_t AString::size() const { return mText.size(); }

bool AString::empty() const { return mText.empty(); }

}  // namespace android
