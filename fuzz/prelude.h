// Included before each program source that the fuzz build compiles inside a
// namespace of its own (see CMakeLists.txt). Everything a program source may
// include from outside its own folder is included here first, at global
// scope, so that its include guard keeps it out of the namespace.
#ifndef FUZZ_PRELUDE_H
#define FUZZ_PRELUDE_H

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Every header of gbcode/, written by CMakeLists.txt.
#include "gbcode_headers.h"

#endif
