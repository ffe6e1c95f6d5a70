// Runs one of the five filters as its program does, on standard input and
// output, but with the block loop of the kernel that HZ_KERNEL names, or
// with plainFilter: the benchmark's way to time a whole program on a kernel
// other than the best one, which the programs themselves always run.
//
//   [HZ_KERNEL=KERNEL] hz-run [--plain] PROGRAM [ARGUMENT...]
//
// PROGRAM is a name of the table of programs (hzenc-dos...), the arguments
// its command line. KERNEL is one that kernelsToRun knows
// (tests/kernelchoice.h); without it the program runs its best kernel.
#include <cstdio>
#include <cstring>

#include "kernelchoice.h"
#include "programs.h"

int main(int argc, char **argv)
{
    bool plain = argc > 1 && strcmp(argv[1], "--plain") == 0;
    if (plain) {
        argv++;
        argc--;
    }
    const Program *program = nullptr;
    for (const Program *p : PROGRAMS)
        if (argc > 1 && strcmp(argv[1], p->name) == 0)
            program = p;
    if (program == nullptr) {
        fprintf(stderr, "usage: [HZ_KERNEL=KERNEL] hz-run [--plain] PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const kernels::Kernel k = kernelsToRun().back();
    setUp(*program, argc - 1, argv + 1);
    if (plain)
        program->library->plainFilter(&stdIn, &stdOut);
    else
        program->library->filterWith(k, &stdIn, &stdOut);
    endProgram(0);
}
