// The kernels that the tools which run the filters inside their own process
// run: the tests, the fuzz harnesses and the benchmark's hz-kernels and
// hz-run. The programs read no environment and run the best kernel of the
// processor; these tools run every kernel that this build holds and this
// processor runs, or only the one that the environment variable HZ_KERNEL
// names (portable, sse2, avx2 or neon), to look at one kernel on its own.
#ifndef TESTS_KERNELCHOICE_H
#define TESTS_KERNELCHOICE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernels/kernels.h"

// In the order of kernels::KERNELS, the best last. A HZ_KERNEL that names no
// kernel that runs here ends the process with a message, rather than leave
// a tool with nothing to run.
inline std::vector<kernels::Kernel> kernelsToRun()
{
    const char *asked = getenv("HZ_KERNEL");
    if (asked != nullptr && *asked == '\0')
        asked = nullptr;
    std::vector<kernels::Kernel> ks;
    for (kernels::Kernel k : kernels::KERNELS)
        if (kernels::runs(k) && (asked == nullptr || strcmp(asked, kernels::name(k)) == 0))
            ks.push_back(k);
    if (ks.empty()) {
        fprintf(stderr, "HZ_KERNEL=%s: no such kernel runs here\n", asked);
        exit(2);
    }
    return ks;
}

#endif
