// Whether this build runs under AddressSanitizer or ThreadSanitizer: they own
// malloc and the mutex functions, so code that counts those calls by
// replacing them must leave them alone there. GCC says so with its own macros,
// clang through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZANDREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZANDREL_SANITIZED 1
#endif
#endif
