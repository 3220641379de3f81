// SWTRUSTED_ASAN is defined in builds with AddressSanitizer: those in which
// the client checks every range it hands to libcrypto (see
// trusted_client_control.h), so that tests can tell whether to expect it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define SWTRUSTED_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWTRUSTED_ASAN 1
#endif
#endif
