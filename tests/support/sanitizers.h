// ARBOR_TEST_ASAN is defined in a build with AddressSanitizer, whichever
// compiler made it: some tests cannot run there (address-space limits) and
// some run only there (poisoned memory).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ARBOR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARBOR_TEST_ASAN 1
#endif
#endif
