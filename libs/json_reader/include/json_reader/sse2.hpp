#pragma once

// Whether the reader's scans use SSE2, which every x86-64 has. JSON_READER_PORTABLE compiles the
// forms that other targets get instead; the tests build the reader that way as well, so that those
// forms run on this machine too.
#if defined(__SSE2__) && !defined(JSON_READER_PORTABLE)
#define JSON_READER_SSE2 1
#include <emmintrin.h>
#else
#define JSON_READER_SSE2 0
#endif
