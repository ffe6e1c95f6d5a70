// Fuzz harness of hzcheck, its library run in-process on standard input as
// its main runs it. Properties, for any input and options:
// - a bad command line gives the usage line and status 2, --help and
//   --version status 0; otherwise the status is 1 exactly when an error was
//   reported, and the block loop writes what plainCheck writes;
// - every report names the bytes at its line and column;
// - the repaired input checks again without an error (the warnings for the
//   codes kept may stand), repairing it again changes nothing, and
//   hzdec-dos reads it with status 0 and no message;
// - a repair never changes a character that no report names: an 8-bit
//   pair, or a GB code in GB mode, as tests/kept.h defines them, comes out
//   as the same character in its place;
// - valid HZ (what hzenc-dos writes for the input's valid text) gets no
//   error and comes back from the repair byte for byte.
#include "../tests/kept.h"
#include "decoder.h"
#include "encoder.h"
#include "hzcheck.h"

#include <climits>

// hzcheck's main, on standard input alone: its command line, then the
// check, ending with the status the check gives.
[[noreturn]] static void endWith(const hzcheck::Counts &n)
{
    endProgram(n.errors > 0 ? 1 : 0);
}

static void readCheckerOptions(int argc, char **argv)
{
    hzcheck::REPAIR = 0;
    hzcheck::MAXLINES = 50;
    hzcheck::readOptions(argc, argv);
}

static void checkWithKernel(kernels::Kernel k, ByteIn *in, ByteOut *out)
{
    endWith(hzcheck::checkWith(k, "-", in, out));
}

static void plainCheck(ByteIn *in, ByteOut *out)
{
    endWith(hzcheck::plainCheck("-", in, out));
}

// hzcheck as the harness runs it (it never calls filter).
static const Library checking = {nullptr, readCheckerOptions, nullptr, checkWithKernel, plainCheck};
static const Program checker = {"hzcheck", &checking, nullptr};

// The same with every report listed and the repair written, whatever the
// command line.
static void repairAll(int, char **)
{
    hzcheck::REPAIR = 1;
    hzcheck::MAXLINES = ULLONG_MAX;
}

static const Library repairing = {nullptr, repairAll, nullptr, checkWithKernel, plainCheck};
static const Program repairer = {"hzcheck", &repairing, nullptr};

static bool startsWith(const std::string &s, size_t at, const std::string &prefix)
{
    return s.compare(at, prefix.size(), prefix) == 0;
}

// The byte value of the hexadecimal "0xhh" at s[at], or -1.
static int hexAt(const std::string &s, size_t at)
{
    if (!startsWith(s, at, "0x") || at + 4 > s.size())
        return -1;
    return (int)strtol(s.substr(at + 2, 2).c_str(), nullptr, 16);
}

// The offset of line and column (from 1) in s, or npos.
static size_t offsetOf(const std::string &s, unsigned long long line, unsigned long long column)
{
    size_t start = 0;
    for (unsigned long long l = 1; l < line; l++) {
        start = s.find('\n', start);
        if (start == std::string::npos)
            return std::string::npos;
        start++;
    }
    size_t end = s.find('\n', start);
    size_t at = start + column - 1;
    return column >= 1 && at < s.size() && (end == std::string::npos || at <= end)
               ? at
               : std::string::npos;
}

// Checks that each report of err names the bytes of in at its position;
// returns how many errors and warnings it holds, whether every warning is
// one for a code kept, and where the reports stand.
struct Reports {
    unsigned long long errors, warnings;
    bool onlyUnassigned;
    std::vector<size_t> offsets;
};

static Reports checkReports(const std::string &in, const std::string &err)
{
    Reports n{0, 0, true, {}};
    size_t from = 0;
    for (size_t end; (end = err.find('\n', from)) != std::string::npos; from = end + 1) {
        std::string line = err.substr(from, end - from);
        if (startsWith(line, 0, "-: "))
            continue;  // the summary
        unsigned long long l = 0, col = 0;
        int used = 0;
        FUZZ_CHECK(sscanf(line.c_str(), "-:%llu:%llu: %n", &l, &col, &used) == 2 && used > 0,
                   "report %s", line.c_str());
        std::string rest = line.substr((size_t)used);
        bool error = startsWith(rest, 0, "error: ");
        FUZZ_CHECK(error || startsWith(rest, 0, "warning: "), "report %s", line.c_str());
        std::string msg = rest.substr(error ? 7 : 9);
        (error ? n.errors : n.warnings)++;
        size_t at = offsetOf(in, l, col);
        FUZZ_CHECK(at != std::string::npos, "report %s outside %s", line.c_str(),
                   shown(in).c_str());
        n.offsets.push_back(at);
        auto bytesAre = [&](const std::string &b) { return startsWith(in, at, b); };
        bool ok;
        if (startsWith(msg, 0, "unknown escape \"~") && msg.size() == 19)
            ok = bytesAre(std::string("~") + msg[17]);
        else if (startsWith(msg, 0, "unknown escape: \"~\" and byte "))
            ok = bytesAre(std::string("~") + (char)hexAt(msg, 29));
        else if (msg == "soft line break damaged by CR LF")
            ok = bytesAre("~\r\n");
        else if (msg == "\"~}\" outside GB mode")
            ok = bytesAre("~}");
        else if (msg == "\"~\" at end of input")
            ok = bytesAre("~") && at + 1 == in.size();
        else if (startsWith(msg, 0, "non-ASCII byte "))
            ok = hexAt(msg, 15) >= 0x80 && bytesAre(std::string(1, (char)hexAt(msg, 15)));
        else if (msg == "GB mode open at line end")
            ok = bytesAre("\n") || bytesAre("\r");
        else if (startsWith(msg, 0, "half GB code at end of input: "))
            ok = bytesAre(std::string(1, (char)hexAt(msg, 30))) && at + 1 == in.size();
        else if (msg == "GB mode not closed at end of input")
            ok = !error && bytesAre("~{");
        else {
            // The messages that name the two bytes of a unit or character.
            size_t two = msg.rfind("0x");
            ok = two != std::string::npos && two >= 5 &&
                 (startsWith(msg, 0, "8-bit GB outside GB mode: ") ||
                  startsWith(msg, 0, "8-bit GB inside GB mode: ") ||
                  startsWith(msg, 0, "GB code out of range: ") ||
                  startsWith(msg, 0, "unassigned GB code ")) &&
                 bytesAre({(char)hexAt(msg, two - 5), (char)hexAt(msg, two)});
        }
        FUZZ_CHECK(ok, "report %s does not name the bytes at its place in %s", line.c_str(),
                   shown(in).c_str());
        if (!error && !startsWith(msg, 0, "unassigned GB code "))
            n.onlyUnassigned = false;
    }
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    Case c = parseCase(bytes, size);
    useCase(c);
    // Options only: a file name could name anything on the machine.
    std::vector<std::string> args;
    if (c.raw) {
        for (const std::string &a : c.args)
            if (a.empty() || a[0] != '-' || a == "--")
                return 0;
        args = c.args;
    } else {
        if (c.flags & 1)
            args.push_back("-r");
        if (c.flags & 2)
            args.push_back("-m" + std::to_string(c.flags & 4 ? c.number : 1));
    }

    // runProgram compares the block loop with plainCheck.
    Run r = runProgram(checker, args, c.data);
    if (!r.filterRan) {
        bool usage = r.status == 2 && r.out.empty() &&
                     r.err.find("usage: hzcheck [-r] [-m N] [FILE...]\n") != std::string::npos;
        bool info = r.status == 0 && !r.out.empty() && r.err.empty();
        FUZZ_CHECK(usage || info, "options without a check: status %d, out %s, err %s", r.status,
                   shown(r.out).c_str(), shown(r.err).c_str());
        return 0;
    }
    FUZZ_CHECK(r.status == 0 || r.status == 1, "status %d, err %s", r.status, shown(r.err).c_str());

    // Every report listed, and the repair.
    Run all = runProgram(repairer, {}, c.data);
    Reports n = checkReports(c.data, all.err);
    FUZZ_CHECK((n.errors > 0) == (all.status == 1), "status %d with %llu errors", all.status,
               n.errors);
    FUZZ_CHECK(r.status == all.status, "status %d, with every report listed %d", r.status,
               all.status);

    Run again = runProgram(repairer, {}, all.out);
    Reports m = checkReports(all.out, again.err);
    FUZZ_CHECK(again.status == 0 && m.onlyUnassigned && again.out == all.out,
               "the repair of %s, %s, checked again: status %d, err %s, out %s",
               shown(c.data).c_str(), shown(all.out).c_str(), again.status,
               shown(again.err).c_str(), shown(again.out).c_str());
    Run d = runProgram(decoder, {}, all.out);
    FUZZ_CHECK(d.status == 0 && d.err.empty(), "hzdec-dos on the repair %s: status %d, err %s",
               shown(all.out).c_str(), d.status, shown(d.err).c_str());

    // The characters no report names, each replaced by a marker: the repair
    // of that input decodes to the same but for the markers, in their places.
    kept::Marked marked = kept::withMarkers(
        c.data, kept::unreported(kept::characters(c.data), n.offsets), d.out);
    Result dm = runProgram(decoder, {}, runProgram(repairer, {}, marked.in).out);
    std::string moved = kept::markersInPlace(d.out, dm.out, marked);
    FUZZ_CHECK(moved.empty(),
               "the repair of %s changes a character no report names: %s (with markers %s)",
               shown(c.data).c_str(), moved.c_str(), shown(marked.in).c_str());

    // Valid HZ passes untouched.
    Kept valid = keptByEncoder(c.data, false, false);
    Run e = runProgram(encoder, encoderOptions(c), valid.text);
    FUZZ_CHECK(e.status == 0 && e.err.empty(), "encoding %s: status %d", shown(valid.text).c_str(),
               e.status);
    Run v = runProgram(repairer, {}, e.out);
    Reports w = checkReports(e.out, v.err);
    FUZZ_CHECK(v.status == 0 && w.onlyUnassigned && v.out == e.out,
               "valid HZ %s: status %d, err %s, out %s", shown(e.out).c_str(), v.status,
               shown(v.err).c_str(), shown(v.out).c_str());
    return 0;
}
