// The table of the seven filters: each program's name, the library of its
// folder and its encoding. The mains run their program from here, and so do
// the tests, the fuzz harnesses and the benchmark, so that what a program
// sets up before its filter stands in one place. Adding a filter is an
// entry here (and in PROGRAMS), its main and its manual page.
//
// hzcheck is not in it: it is no filter, and its main checks the files it is
// given with the functions of its own library.
#ifndef PROGRAMS_PROGRAMS_H
#define PROGRAMS_PROGRAMS_H

#include "dos.h"
#include "hzdecode.h"
#include "hzencode.h"
#include "sgb.h"
#include "utf8.h"
#include "zwconvert.h"

// What the library of a folder gives the programs built on it.
struct Library {
    const Encoding **encoding;  // its setting for the program's encoding, or null
    void (*readOptions)(int argc, char **argv);
    void (*filter)(ByteIn *in, ByteOut *out);
    void (*filterWith)(kernels::Kernel k, ByteIn *in, ByteOut *out);
    void (*plainFilter)(ByteIn *in, ByteOut *out);
};

struct Program {
    const char *name;  // as the program is installed
    const Library *library;
    const Encoding *encoding;  // null for a library without the setting
};

inline constexpr Library ENCODER = {&hzencode::encoding, hzencode::readOptions, hzencode::filter,
                                    hzencode::filterWith, hzencode::plainFilter};
inline constexpr Library DECODER = {&hzdecode::encoding, hzdecode::readOptions, hzdecode::filter,
                                    hzdecode::filterWith, hzdecode::plainFilter};
inline constexpr Library ZW_CONVERTER = {nullptr, zwconvert::readOptions, zwconvert::filter,
                                         zwconvert::filterWith, zwconvert::plainFilter};

inline constexpr Program HZENC_DOS = {"hzenc-dos", &ENCODER, &dosEncoding};
inline constexpr Program HZENC_MAC = {"hzenc-mac", &ENCODER, &sgbEncoding};
inline constexpr Program HZENC_ZW = {"hzenc-zw", &ZW_CONVERTER, nullptr};
inline constexpr Program HZENC_UTF8 = {"hzenc-utf8", &ENCODER, &utf8Encoding};
inline constexpr Program HZDEC_DOS = {"hzdec-dos", &DECODER, &dosEncoding};
inline constexpr Program HZDEC_MAC = {"hzdec-mac", &DECODER, &sgbEncoding};
inline constexpr Program HZDEC_UTF8 = {"hzdec-utf8", &DECODER, &utf8Encoding};

// All of them, for those that run every program (and link every library).
inline constexpr const Program *PROGRAMS[] = {&HZENC_DOS, &HZENC_MAC, &HZENC_ZW,  &HZENC_UTF8,
                                              &HZDEC_DOS, &HZDEC_MAC, &HZDEC_UTF8};

// What a main does before its filter: the program's encoding into the
// library's setting, then the command line into the other settings (a bad
// one ends the program).
inline void setUp(const Program &p, int argc, char **argv)
{
    if (p.library->encoding != nullptr)
        *p.library->encoding = p.encoding;
    p.library->readOptions(argc, argv);
}

#endif
