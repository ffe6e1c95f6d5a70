// hzcheck as users run it: HZ files or standard input, the reports and the
// summaries on standard error, the repaired HZ on standard output under -r,
// and the exit status. The properties on seeded random input: valid HZ from
// the encoders passes untouched; any input, repaired, checks clean and
// decodes without a message, and repairing it again changes nothing; every
// report names the byte it stands at; a repair changes no character that no
// report names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "assigned.h"
#include "hzcheck.h"
#include "inprocess.h"
#include "kept.h"
#include "run.h"

namespace {

using namespace std::string_literals;

using Rng = std::mt19937;

int pick(Rng &rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// A damaged input, the reports on it and its repair.
struct Case {
    std::string in;
    std::string err;  // the reports and the summary, standard input named "-"
    std::string out;  // what -r writes
    int status;
};

void expectChecks(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        EXPECT_EQ(run("hzcheck", {}, c.in), (Result{"", c.err, c.status})) << "input \"" << shown(c.in) << "\"";
        EXPECT_EQ(run("hzcheck", {"-r"}, c.in), (Result{c.out, c.err, c.status}))
            << "-r, input \"" << shown(c.in) << "\"";
    }
}

// A valid input: no report, and -r writes it back.
Case valid(const std::string &in)
{
    return {in, "", in, 0};
}

TEST(HzcheckValid, GivesNoReportAndRepairsNothing)
{
    expectChecks({
        valid(""),
        valid("plain ASCII\r\n\x01\x7f\n"),
        valid("a~~b~\nc~{0!~}\n"),
        valid("~{~}~{!!!~~}"),
        // A row of symbols and a row not full, between full rows.
        valid("~{!!#A$!W!W9~}"),
    });
}

TEST(HzcheckOutsideGBMode, ReportsAndRepairsEachDamage)
{
    expectChecks({
        // An unknown escape: the tilde is kept as text.
        {"a~xb\n", "-:1:2: error: unknown escape \"~x\"\n-: 1 error, 0 warnings\n", "a~~xb\n", 1},
        {"~\x07", "-:1:1: error: unknown escape: \"~\" and byte 0x07\n-: 1 error, 0 warnings\n", "~~\x07", 1},
        {"~ ", "-:1:1: error: unknown escape: \"~\" and byte 0x20\n-: 1 error, 0 warnings\n", "~~ ", 1},
        {"~\rx", "-:1:1: error: unknown escape: \"~\" and byte 0x0d\n-: 1 error, 0 warnings\n", "~~\rx", 1},
        // Before a high byte: the escape, then the byte.
        {"~\x80", "-:1:1: error: unknown escape: \"~\" and byte 0x80\n-:1:2: error: non-ASCII byte 0x80\n"
                  "-: 2 errors, 0 warnings\n", "~~", 1},
        // A soft line break damaged by CR LF line ends.
        {"ab~\r\ncd\n", "-:1:3: error: soft line break damaged by CR LF\n-: 1 error, 0 warnings\n", "ab~\ncd\n", 1},
        {"a~}b", "-:1:2: error: \"~}\" outside GB mode\n-: 1 error, 0 warnings\n", "a~~}b", 1},
        {"ab~", "-:1:3: error: \"~\" at end of input\n-: 1 error, 0 warnings\n", "ab~~", 1},
        // A high byte that begins no 8-bit GB code is dropped.
        {"a\x80" "b", "-:1:2: error: non-ASCII byte 0x80\n-: 1 error, 0 warnings\n", "ab", 1},
        {"\xb0\x80\xa1" "b", "-:1:1: error: non-ASCII byte 0xb0\n-:1:2: error: non-ASCII byte 0x80\n"
                            "-:1:3: error: non-ASCII byte 0xa1\n-: 3 errors, 0 warnings\n", "b", 1},
        // Two bytes 0xA1..0xFE whose code has no character (GBK's, say) are
        // one code all the same, as hzenc-dos reads them: kept, with a
        // warning, and the pairing of what follows does not move.
        {"\xaa\xa1", "-:1:1: error: 8-bit GB outside GB mode: 0xaa 0xa1\n-:1:1: warning: unassigned GB code 0xaa 0xa1\n"
                     "-: 1 error, 1 warning\n", "~{*!~}", 1},
        {"x \xb0\xa1\xa2\xa1\xb0\xa1\xb0\xa1 y\n", "-:1:3: error: 8-bit GB outside GB mode: 0xb0 0xa1\n"
                                             "-:1:5: warning: unassigned GB code 0xa2 0xa1\n-: 1 error, 1 warning\n",
         "x ~{0!\"!0!0!~} y\n", 1},
        // 8-bit GB text: one report and one run of HZ for the run of
        // characters; a stray byte after it is its own report.
        {"x\xb0\xa1\xb0\xa2y", "-:1:2: error: 8-bit GB outside GB mode: 0xb0 0xa1\n-: 1 error, 0 warnings\n",
         "x~{0!0\"~}y", 1},
        {"\xb0\xa1\xff\xb0\xa1", "-:1:1: error: 8-bit GB outside GB mode: 0xb0 0xa1\n"
                                 "-:1:3: error: non-ASCII byte 0xff\n"
                                 "-:1:4: error: 8-bit GB outside GB mode: 0xb0 0xa1\n"
                                 "-: 3 errors, 0 warnings\n", "~{0!~}~{0!~}", 1},
        // 0xFE 0xFD would be "~}": no character, so two stray bytes, both
        // dropped; the next pair is read from the byte after them.
        {"\xfe\xfd", "-:1:1: error: non-ASCII byte 0xfe\n-:1:2: error: non-ASCII byte 0xfd\n"
                     "-: 2 errors, 0 warnings\n", "", 1},
        {"\xb0\xa1\xfe\xfd\xb0\xa1", "-:1:1: error: 8-bit GB outside GB mode: 0xb0 0xa1\n"
                                     "-:1:3: error: non-ASCII byte 0xfe\n-:1:4: error: non-ASCII byte 0xfd\n"
                                     "-:1:5: error: 8-bit GB outside GB mode: 0xb0 0xa1\n"
                                     "-: 4 errors, 0 warnings\n", "~{0!~}~{0!~}", 1},
    });
}

TEST(HzcheckInsideGBMode, ReportsAndRepairsEachDamage)
{
    expectChecks({
        // GB mode open at a line end: closed before it, a carriage return
        // before a line feed staying with it.
        {"~{0!\nx\n", "-:1:5: error: GB mode open at line end\n-: 1 error, 0 warnings\n", "~{0!~}\nx\n", 1},
        {"~{0!\r\nx", "-:1:5: error: GB mode open at line end\n-: 1 error, 0 warnings\n", "~{0!~}\r\nx", 1},
        {"~{\rx", "-:1:3: error: GB mode open at line end\n-: 1 error, 0 warnings\n", "~{~}\rx", 1},
        // A unit out of range: its first byte is dropped.
        {"~{0! 0!~}", "-:1:5: error: GB code out of range: 0x20 0x30\n-: 1 error, 0 warnings\n", "~{0!0!~}", 1},
        // A byte lost before the line end.
        {"~{0!0\n", "-:1:5: error: GB code out of range: 0x30 0x0a\n-:1:6: error: GB mode open at line end\n"
                    "-: 2 errors, 0 warnings\n", "~{0!~}\n", 1},
        // A soft line break is no escape inside GB mode.
        {"~{0!~\n", "-:1:5: error: GB code out of range: 0x7e 0x0a\n-:1:6: error: GB mode open at line end\n"
                    "-: 2 errors, 0 warnings\n", "~{0!~}\n", 1},
        {"~{\xb0\xa1\xb0\xa2~}", "-:1:3: error: 8-bit GB inside GB mode: 0xb0 0xa1\n-: 1 error, 0 warnings\n",
         "~{0!0\"~}", 1},
        // An 8-bit byte that makes no character is a unit out of range.
        {"~{\xb0\xa1\xb0" "0!~}", "-:1:3: error: 8-bit GB inside GB mode: 0xb0 0xa1\n"
                                  "-:1:5: error: GB code out of range: 0xb0 0x30\n-: 2 errors, 0 warnings\n",
         "~{0!0!~}", 1},
        // A code without a character is one unit here too.
        {"~{\xb0\xa1\xa2\xa1\xb0\xa1\xb0\xa1\xb0\xa1~}\n", "-:1:3: error: 8-bit GB inside GB mode: 0xb0 0xa1\n"
                                                    "-:1:5: warning: unassigned GB code 0xa2 0xa1\n"
                                                    "-: 1 error, 1 warning\n", "~{0!\"!0!0!0!~}\n", 1},
        {"~{\xaa\xa1~}", "-:1:3: error: 8-bit GB inside GB mode: 0xaa 0xa1\n-:1:3: warning: unassigned GB code 0xaa 0xa1\n"
                         "-: 1 error, 1 warning\n", "~{*!~}", 1},
        // 0xFE 0xFD, which would read as "~}", is dropped whole.
        {"~{\xb0\xa1\xfe\xfd\xb0\xa1~}", "-:1:3: error: 8-bit GB inside GB mode: 0xb0 0xa1\n"
                                         "-:1:5: error: GB code out of range: 0xfe 0xfd\n"
                                         "-:1:7: error: 8-bit GB inside GB mode: 0xb0 0xa1\n"
                                         "-: 3 errors, 0 warnings\n", "~{0!0!~}", 1},
        {"~{0!0", "-:1:5: error: half GB code at end of input: 0x30\n-: 1 error, 0 warnings\n", "~{0!~}", 1},
    });
}

TEST(HzcheckWarnings, KeepCodesWithoutACharacterAndCloseTheRun)
{
    expectChecks({
        {"~{*!~}", "-:1:3: warning: unassigned GB code 0x2a 0x21\n-: 0 errors, 1 warning\n", "~{*!~}", 0},
        // Units that begin with a tilde are codes of row 0x7E, which has none.
        {"~{~~~{~}", "-:1:3: warning: unassigned GB code 0x7e 0x7e\n-:1:5: warning: unassigned GB code 0x7e 0x7b\n"
                     "-: 0 errors, 2 warnings\n", "~{~~~{~}", 0},
        // Row 0x57 ends at cell 0x79.
        {"~{Wy~}~{Wz~}", "-:1:9: warning: unassigned GB code 0x57 0x7a\n-: 0 errors, 1 warning\n",
         "~{Wy~}~{Wz~}", 0},
        // "~}" ends GB mode only as a unit: here the units are "0~" and "}!".
        {"~{0~}!~}x", "-:1:5: warning: unassigned GB code 0x7d 0x21\n-: 0 errors, 1 warning\n", "~{0~}!~}x", 0},
        {"ab~{0!", "-:1:3: warning: GB mode not closed at end of input\n-: 0 errors, 1 warning\n", "ab~{0!~}", 0},
        {"~{*!~}~x", "-:1:3: warning: unassigned GB code 0x2a 0x21\n-:1:7: error: unknown escape \"~x\"\n"
                     "-: 1 error, 1 warning\n", "~{*!~}~~x", 1},
    });
}

TEST(HzcheckPositions, CountLinesAtEveryLineFeedAndColumnsInBytes)
{
    expectChecks({
        // The line feed of a soft break ends a line too.
        {"a~\nb~x\n~{0!\n", "-:2:2: error: unknown escape \"~x\"\n-:3:5: error: GB mode open at line end\n"
                            "-: 2 errors, 0 warnings\n", "a~\nb~~x\n~{0!~}\n", 1},
        {"~\r\n~x", "-:1:1: error: soft line break damaged by CR LF\n-:2:1: error: unknown escape \"~x\"\n"
                    "-: 2 errors, 0 warnings\n", "~\n~~x", 1},
        // A carriage return alone ends no line.
        {"a\rb~x", "-:1:4: error: unknown escape \"~x\"\n-: 1 error, 0 warnings\n", "a\rb~~x", 1},
        // Columns count bytes: 8-bit GB counts two.
        {"\xb0\xa1~x", "-:1:1: error: 8-bit GB outside GB mode: 0xb0 0xa1\n-:1:3: error: unknown escape \"~x\"\n"
                       "-: 2 errors, 0 warnings\n", "~{0!~}~~x", 1},
    });
    // Far into a long file, past the stream buffers: the block loop counts
    // the line feeds it takes.
    std::string big;
    for (int i = 0; i < 30000; i++)
        big += "line ~{0!~} with ~~ and~\n";
    big += "123~x";
    EXPECT_EQ(run("hzcheck", {}, big), (Result{"", "-:30001:4: error: unknown escape \"~x\"\n-: 1 error, 0 warnings\n", 1}));
}

TEST(HzcheckLimit, ListsMaxLinesReportsAndCountsTheRest)
{
    const std::string in = "~x~y\n~{*!\n\x80";
    const std::string all = "-:1:1: error: unknown escape \"~x\"\n-:1:3: error: unknown escape \"~y\"\n"
                            "-:2:3: warning: unassigned GB code 0x2a 0x21\n-:2:5: error: GB mode open at line end\n"
                            "-:3:1: error: non-ASCII byte 0x80\n";
    struct Limit {
        std::vector<std::string> args;
        std::string err;
    } limits[] = {
        {{}, all + "-: 4 errors, 1 warning\n"},
        {{"-m", "5"}, all + "-: 4 errors, 1 warning\n"},
        {{"-m2"}, all.substr(0, all.find("-:2:3")) + "-: 4 errors, 1 warning, 3 not listed\n"},
        {{"--max-lines=1"}, all.substr(0, all.find("-:1:3")) + "-: 4 errors, 1 warning, 4 not listed\n"},
        {{"-m", "0"}, "-: 4 errors, 1 warning, 5 not listed\n"},
        {{"-m", "99999999999999999999999"}, all + "-: 4 errors, 1 warning\n"},
    };
    for (const Limit &l : limits)
        EXPECT_EQ(run("hzcheck", l.args, in), (Result{"", l.err, 1})) << l.args.size();

    // The default is 50 lines per file.
    std::string many(60, '\x80');
    Result r = run("hzcheck", {}, many);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 51);
    EXPECT_NE(r.err.find("-:1:50: error: non-ASCII byte 0x80\n-: 60 errors, 0 warnings, 10 not listed\n"),
              std::string::npos) << r.err;
}

// A file in a temporary folder that is removed with it.
struct Folder {
    std::string path;
    Folder()
    {
        char name[] = "/tmp/hzcheck-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() { runShell("rm -rf '" + path + "'", ""); }
    std::string file(const std::string &name, const std::string &contents) const
    {
        std::ofstream(path + "/" + name, std::ios::binary) << contents;
        return path + "/" + name;
    }
};

TEST(HzcheckFiles, ChecksEachFileInTurnAndGoesOnPastOneItCannotRead)
{
    Folder d;
    std::string good = d.file("good.hz", "~{0!~}\n"), bad = d.file("bad.hz", "a~x\n~{0!\n");
    std::string missing = d.path + "/missing.hz";
    std::string badReport = bad + ":1:2: error: unknown escape \"~x\"\n" + bad +
                            ":2:5: error: GB mode open at line end\n" + bad + ": 2 errors, 0 warnings\n";

    EXPECT_EQ(run("hzcheck", {good}, ""), (Result{"", "", 0}));
    EXPECT_EQ(run("hzcheck", {good, bad}, ""), (Result{"", badReport, 1}));
    // The repairs follow one another; "-" is standard input.
    EXPECT_EQ(run("hzcheck", {"-r", bad, "-", good}, "~}"),
              (Result{"a~~x\n~{0!~}\n~~}~{0!~}\n",
                      badReport + "-:1:1: error: \"~}\" outside GB mode\n-: 1 error, 0 warnings\n", 1}));
    // A file that cannot be read: status 2, the others still checked.
    EXPECT_EQ(run("hzcheck", {missing, bad, good}, ""),
              (Result{"", missing + ": cannot read: No such file or directory\n" + badReport, 2}));
    EXPECT_EQ(run("hzcheck", {good, d.path}, ""), (Result{"", d.path + ": cannot read: Is a directory\n", 2}));
    // Options after the files count; after "--" everything is a file.
    EXPECT_EQ(run("hzcheck", {bad, "-rm0"}, ""), (Result{"a~~x\n~{0!~}\n", bad + ": 2 errors, 0 warnings, 2 not listed\n", 1}));
    EXPECT_EQ(run("hzcheck", {"--", "-r"}, ""), (Result{"", "-r: cannot read: No such file or directory\n", 2}));
    EXPECT_EQ(run("hzcheck", {"-"}, "~x"), (Result{"", "-:1:1: error: unknown escape \"~x\"\n-: 1 error, 0 warnings\n", 1}));
}

// A read that fails: standard input that is a folder, and one that fails
// after some input (a stream socket whose other end is closed while data
// the program never reads is queued there, so that the next read fails
// with ECONNRESET). The reports on what was read come first; what was left
// open at the failure is not judged, but the repair still closes the run.
TEST(HzcheckFiles, AReadErrorIsStatus2AndTheOtherFilesAreStillChecked)
{
    Folder d;
    std::string bad = d.file("bad.hz", "~}");
    std::string badReport = bad + ":1:1: error: \"~}\" outside GB mode\n" + bad + ": 1 error, 0 warnings\n";
    EXPECT_EQ(runShell("\"$BIN/hzcheck\" - '" + bad + "' < /", ""),
              (Result{"", "-: read error: Is a directory\n" + badReport, 2}));

    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    const std::string in = "~x\n~{0!";
    ASSERT_EQ(write(sv[0], "unread", 6), 6);
    ASSERT_EQ(write(sv[1], in.data(), in.size()), (ssize_t)in.size());
    close(sv[1]);
    Proc proc = start("hzcheck", {"-r", "-", bad}, sv[0]);
    close(sv[0]);
    EXPECT_EQ(finish(proc), (Result{"~~x\n~{0!~}~~}",
                                    "-:1:1: error: unknown escape \"~x\"\n-: 1 error, 0 warnings\n"
                                    "-: read error: Connection reset by peer\n" + badReport, 2}));
}

TEST(HzcheckCommandLine, FollowsTheGnuConventions)
{
    const std::string usage = "usage: " + program("hzcheck") + " [-r] [-m N] [FILE...]\n";
    struct Bad {
        std::vector<std::string> args;
        std::string message;
    } bad[] = {
        {{"-x"}, "unknown option: -x\n"},
        {{"-rx"}, "unknown option: -x\n"},
        {{"--frobnicate"}, "unknown option: --frobnicate\n"},
        {{"--max-lines-x=3"}, "unknown option: --max-lines-x=3\n"},
        {{"-m"}, "option -m needs a number\n"},
        {{"-r", "--max-lines"}, "option --max-lines needs a number\n"},
        {{"-m", "-1"}, "not a number for -m: \"-1\"\n"},
        {{"-m", ""}, "not a number for -m: \"\"\n"},
        {{"--max-lines=5x"}, "not a number for -m: \"5x\"\n"},
        {{"--repair=yes"}, "option --repair takes no value\n"},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(run("hzcheck", b.args, "~x"), (Result{"", b.message + usage, 2})) << b.args[0];

    Result help = run("hzcheck", {"--help"}, "~x");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    for (const char *option : {"-r, --repair", "-m, --max-lines=N", "--help", "--version", "Exit status"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // A clean file gives no line at all, as the help says.
    EXPECT_NE(help.out.find("a line with the counts for each file in which anything was found"), std::string::npos)
        << help.out;
    // A long option may be shortened; --help ends the program at once.
    EXPECT_EQ(run("hzcheck", {"--he", "-x"}, ""), help);
    EXPECT_EQ(run("hzcheck", {"--version"}, ""), (Result{"hzcheck (hzfilters) 1.0.0\n", "", 0}));
    EXPECT_EQ(run("hzcheck", {"--rep", "--max=0"}, "~x"), (Result{"~~x", "-: 1 error, 0 warnings, 1 not listed\n", 1}));
}

// --- Properties on seeded random input ---------------------------------

// A GB code that has a character, as 8-bit GB.
// (With assigned false: a code that has none, 0xFE 0xFD among them.)
std::string gbChar(Rng &rng, bool assigned = true)
{
    for (;;) {
        int row = pick(rng, 0x21, 0x7E), cell = pick(rng, 0x21, 0x7E);
        if (hzcheck::gbAssigned(row, cell) == assigned)
            return {(char)(row | 0x80), (char)(cell | 0x80)};
    }
}

// Valid 8-bit GB text: lines of ASCII (tildes, braces, carriage returns and
// control bytes among them) and characters.
std::string gbText(Rng &rng)
{
    std::string s;
    for (int line = pick(rng, 0, 30); line > 0; line--) {
        for (int n = pick(rng, 0, 100); n > 0; n--) {
            int kind = pick(rng, 0, 9);
            if (kind < 4)
                s += (char)pick(rng, 0x20, 0x7E);
            else if (kind == 4)
                s += "~{}\r\t"[pick(rng, 0, 4)];
            else if (kind == 5)
                s += (char)pick(rng, 0x00, 0x7F);
            else
                s += gbChar(rng);
        }
        if (pick(rng, 0, 9) > 0)
            s += '\n';
    }
    return s;
}

// 8-bit GB pasted into text, as files called GB hold it: runs of
// characters, codes without a character (GBK's), stray bytes 0x80..0xFF,
// escapes that put some of it in GB mode, codes in HZ and ASCII.
std::string pasted(Rng &rng)
{
    std::string s;
    for (int line = pick(rng, 1, 20); line > 0; line--) {
        for (int n = pick(rng, 0, 40); n > 0; n--) {
            int kind = pick(rng, 0, 19);
            if (kind < 9) {
                s += gbChar(rng);
            } else if (kind < 11) {
                s += gbChar(rng, false);
            } else if (kind == 11) {
                s += (char)pick(rng, 0x80, 0xFF);
            } else if (kind == 12) {
                s += "\xfe\xfd";
            } else if (kind == 13) {
                s += "~{";
            } else if (kind == 14) {
                s += "~}";
            } else if (kind == 15) {
                std::string c = gbChar(rng);
                s += {(char)(c[0] & 0x7F), (char)(c[1] & 0x7F)};
            } else {
                s += (char)pick(rng, 0x20, 0x7E);
            }
        }
        s += pick(rng, 0, 3) ? "\n" : "\r\n";
    }
    return s;
}

// Valid ZW text: Chinese lines of codes with a character and "#" units,
// and comment lines.
std::string zwText(Rng &rng)
{
    std::string s;
    for (int line = pick(rng, 0, 30); line > 0; line--) {
        if (pick(rng, 0, 2) == 0) {
            // A comment line; one that began with "zW" would be Chinese.
            size_t start = s.size();
            for (int n = pick(rng, 0, 60); n > 0; n--)
                s += (char)pick(rng, 0x20, 0x7E);
            if (s.compare(start, 2, "zW") == 0)
                s[start + 1] = 'w';
        } else {
            s += "zW";
            for (int n = pick(rng, 0, 30); n > 0; n--) {
                if (pick(rng, 0, 3) == 0) {
                    s += '#';
                    s += (char)pick(rng, 0x20, 0x7E);
                } else {
                    std::string c = gbChar(rng);
                    s += {(char)(c[0] & 0x7F), (char)(c[1] & 0x7F)};
                }
            }
            if (pick(rng, 0, 1))
                s += '#';
        }
        s += '\n';
    }
    return s;
}

std::string joined(const std::vector<std::string> &args)
{
    std::string s;
    for (const std::string &a : args)
        s += " " + a;
    return s;
}

// HZ that an encoder writes from valid input passes untouched.
void expectValid(const std::string &encoder, const std::vector<std::string> &args, const std::string &text)
{
    Result e = run(encoder, args, text);
    ASSERT_EQ(e.status, 0) << encoder << joined(args) << ": " << e.err;
    ASSERT_EQ(e.err, "") << encoder << joined(args);
    EXPECT_EQ(run("hzcheck", {}, e.out), (Result{"", "", 0})) << encoder << joined(args) << ": " << shown(e.out);
    EXPECT_EQ(run("hzcheck", {"-r"}, e.out), (Result{e.out, "", 0})) << encoder << joined(args);
}

TEST(HzcheckProperties, ValidHzFromTheEncodersPassesUntouched)
{
    const std::vector<std::vector<std::string>> options = {{}, {"-t"}, {"-t7"}, {"-t60"}, {"-n", "-t20"}};
    for (unsigned seed = 1; seed <= 6; seed++) {
        Rng rng(seed);
        std::string gb = gbText(rng);
        Result hz = run("hzenc-dos", {}, gb);
        Result sgb = run("hzdec-mac", {}, hz.out);
        ASSERT_EQ(sgb.status, 0);
        for (const std::vector<std::string> &o : options) {
            expectValid("hzenc-dos", o, gb);
            expectValid("hzenc-mac", o, sgb.out);
        }
        std::string zw = zwText(rng);
        for (const std::vector<std::string> &o : {std::vector<std::string>{}, {"-c"}, {"-a"}, {"-c", "-a"}})
            expectValid("hzenc-zw", o, zw);
    }
}

// Damaged HZ: valid HZ with bytes cut out, put in and changed, or now and
// then bytes of any kind, or 8-bit GB pasted into it.
std::string damaged(Rng &rng)
{
    std::string s;
    int kind = pick(rng, 0, 7);
    if (kind == 0) {
        for (int n = pick(rng, 0, 300); n > 0; n--)
            s += (char)pick(rng, 0, 255);
        return s;
    }
    if (kind == 1)
        return pasted(rng);
    Result hz = run("hzenc-dos", pick(rng, 0, 1) ? std::vector<std::string>{"-t30"} : std::vector<std::string>{},
                    gbText(rng));
    s = hz.out;
    static const std::vector<std::string> pieces = {"~", "{", "}", "~{", "~}", "\n", "\r", "\r\n", " ",
                                                    "\x80", "\xb0\xa1", "\xfe\xfd", "\xaa\xa1", "*!", "~~"};
    for (int n = pick(rng, 1, 12); n > 0; n--) {
        size_t at = s.empty() ? 0 : (size_t)pick(rng, 0, (int)s.size());
        int what = pick(rng, 0, 2);
        if (what == 0 && at < s.size())
            s.erase(at, 1);
        else if (what == 1)
            s.insert(at, pieces[(size_t)pick(rng, 0, (int)pieces.size() - 1)]);
        else if (at < s.size())
            s[at] = (char)pick(rng, 0, 255);
    }
    if (pick(rng, 0, 3) == 0)
        s.resize((size_t)pick(rng, 0, (int)s.size()));
    return s;
}

// The report lines of hzcheck's standard error, without the summary.
std::vector<std::string> reportLines(const std::string &err)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = err.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(err.substr(from, end - from));
    if (!lines.empty() && lines.back().rfind("-: ", 0) == 0)
        lines.pop_back();
    return lines;
}

// A report line, "-:LINE:COLUMN: error: MESSAGE" or "...: warning: ...".
struct Report {
    unsigned long line, column;
    bool error;
    std::string message;
};

bool readReport(const std::string &s, Report *r)
{
    int used = 0;
    if (sscanf(s.c_str(), "-:%lu:%lu: %n", &r->line, &r->column, &used) != 2 || used == 0)
        return false;
    std::string rest = s.substr((size_t)used);
    r->error = rest.rfind("error: ", 0) == 0;
    if (!r->error && rest.rfind("warning: ", 0) != 0)
        return false;
    r->message = rest.substr(r->error ? 7 : 9);
    return true;
}

// Whether message is prefix and then n bytes as "0xhh", one space between
// them; if so, the bytes go to *bytes.
bool namesBytes(const std::string &message, const std::string &prefix, size_t n, std::string *bytes)
{
    if (message.rfind(prefix, 0) != 0 || message.size() != prefix.size() + 5 * n - 1)
        return false;
    bytes->clear();
    for (size_t k = 0; k < n; k++) {
        size_t at = prefix.size() + 5 * k;
        if (message.compare(at, 2, "0x") != 0 || !isxdigit((unsigned char)message[at + 2]) ||
            !isxdigit((unsigned char)message[at + 3]) || (k + 1 < n && message[at + 4] != ' '))
            return false;
        *bytes += (char)std::stoul(message.substr(at + 2, 2), nullptr, 16);
    }
    return true;
}

// Only warnings for the codes kept, and the summary.
bool onlyUnassignedWarnings(const std::string &err)
{
    std::string bytes;
    for (const std::string &line : reportLines(err)) {
        Report r;
        if (!readReport(line, &r) || r.error || !namesBytes(r.message, "unassigned GB code ", 2, &bytes))
            return false;
    }
    return true;
}

TEST(HzcheckProperties, AnyInputRepairedChecksCleanAndDecodesWithoutAMessage)
{
    for (unsigned seed = 1; seed <= 60; seed++) {
        Rng rng(seed);
        std::string in = damaged(rng);
        Result once = run("hzcheck", {"-r"}, in);
        ASSERT_TRUE(once.status == 0 || once.status == 1) << shown(in);
        Result again = run("hzcheck", {"-r"}, once.out);
        EXPECT_EQ(again.out, once.out) << "repairing twice, input " << shown(in);
        EXPECT_EQ(again.status, 0) << shown(once.out) << ": " << again.err;
        EXPECT_TRUE(onlyUnassignedWarnings(again.err)) << again.err;
        for (const char *decoder : {"hzdec-dos", "hzdec-mac"}) {
            Result d = run(decoder, {}, once.out);
            EXPECT_EQ(d.status, 0) << decoder << " on " << shown(once.out);
            EXPECT_EQ(d.err, "") << decoder << " on " << shown(once.out);
        }
        // Without -r the reports are the same.
        EXPECT_EQ(run("hzcheck", {"-m999"}, in).err, run("hzcheck", {"-rm999"}, in).err);
    }
}

// The offset in s of line and column (both from 1), or npos when s has no
// such byte.
size_t offsetOf(const std::string &s, unsigned long line, unsigned long column)
{
    size_t start = 0;
    for (unsigned long l = 1; l < line; l++) {
        start = s.find('\n', start);
        if (start == std::string::npos)
            return std::string::npos;
        start++;
    }
    size_t at = start + column - 1;
    size_t end = s.find('\n', start);
    return at < s.size() && (end == std::string::npos || at <= end) ? at : std::string::npos;
}

// The bytes at at must be what the message names.
void expectNamedBytes(const std::string &in, size_t at, const std::string &message)
{
    auto bytesAre = [&](const std::string &b) { return in.compare(at, b.size(), b) == 0; };
    std::string b;
    if (message.size() == 19 && message.rfind("unknown escape \"~", 0) == 0 && message[18] == '"') {
        EXPECT_TRUE(bytesAre("~"s + message[17]));
    } else if (namesBytes(message, "unknown escape: \"~\" and byte ", 1, &b)) {
        EXPECT_TRUE(bytesAre("~" + b));
    } else if (message == "soft line break damaged by CR LF") {
        EXPECT_TRUE(bytesAre("~\r\n"));
    } else if (message == "\"~}\" outside GB mode") {
        EXPECT_TRUE(bytesAre("~}"));
    } else if (message == "\"~\" at end of input") {
        EXPECT_TRUE(bytesAre("~") && at + 1 == in.size());
    } else if (namesBytes(message, "non-ASCII byte ", 1, &b)) {
        EXPECT_TRUE(bytesAre(b) && (unsigned char)b[0] >= 0x80);
    } else if (namesBytes(message, "8-bit GB inside GB mode: ", 2, &b) ||
               namesBytes(message, "8-bit GB outside GB mode: ", 2, &b) ||
               namesBytes(message, "GB code out of range: ", 2, &b) || namesBytes(message, "unassigned GB code ", 2, &b)) {
        EXPECT_TRUE(bytesAre(b));
    } else if (namesBytes(message, "half GB code at end of input: ", 1, &b)) {
        EXPECT_TRUE(bytesAre(b) && at + 1 == in.size());
    } else if (message == "GB mode open at line end") {
        EXPECT_TRUE(bytesAre("\n") || bytesAre("\r"));
    } else if (message == "GB mode not closed at end of input") {
        EXPECT_TRUE(bytesAre("~{"));
    } else {
        ADD_FAILURE() << "unknown message " << message;
    }
}

TEST(HzcheckProperties, EveryReportNamesTheBytesAtItsLineAndColumn)
{
    for (unsigned seed = 1; seed <= 60; seed++) {
        Rng rng(seed + 1000);
        std::string in = damaged(rng);
        Result r = run("hzcheck", {"-m999"}, in);
        for (const std::string &line : reportLines(r.err)) {
            Report report;
            ASSERT_TRUE(readReport(line, &report)) << line;
            size_t at = offsetOf(in, report.line, report.column);
            ASSERT_NE(at, std::string::npos) << line << " in " << shown(in);
            SCOPED_TRACE(line + " in " + shown(in));
            expectNamedBytes(in, at, report.message);
        }
    }
}

// The offsets in in of the reports in err.
std::vector<size_t> reportOffsets(const std::string &in, const std::string &err)
{
    std::vector<size_t> at;
    for (const std::string &line : reportLines(err)) {
        Report r;
        EXPECT_TRUE(readReport(line, &r)) << line;
        at.push_back(offsetOf(in, r.line, r.column));
    }
    return at;
}

// Repairs in and holds the repair to what tests/kept.h says it must keep;
// gives how many characters that checked, 8-bit pairs and GB codes.
std::pair<size_t, size_t> expectKept(const std::string &in)
{
    Result r = run("hzcheck", {"-rm999999"}, in);
    Result d = run("hzdec-dos", {}, r.out);
    EXPECT_EQ(d.err, "") << shown(r.out);
    std::vector<kept::Character> chars = kept::unreported(kept::characters(in), reportOffsets(in, r.err));
    kept::Marked m = kept::withMarkers(in, chars, d.out);
    Result marked = run("hzdec-dos", {}, run("hzcheck", {"-rm999999"}, m.in).out);
    EXPECT_EQ(kept::markersInPlace(d.out, marked.out, m), "")
        << "input " << shown(in) << "\nreports " << r.err << "with markers " << shown(m.in);
    size_t eightBit = (size_t)std::count_if(m.chars.begin(), m.chars.end(),
                                            [](const kept::Character &c) { return c.eightBit; });
    return {eightBit, m.chars.size() - eightBit};
}

TEST(HzcheckProperties, ARepairChangesNoCharacterThatNoReportNames)
{
    // A code without a character among 8-bit GB, outside GB mode and in it.
    const std::string gb = "\xb0\xa1\xa2\xa1\xb0\xa1\xb0\xa1\xb0\xa1";
    for (const std::string &in : {"x " + gb + " y\n", "~{" + gb + "~}\n"})
        EXPECT_EQ(expectKept(in).first, 3u) << shown(in);
    size_t eightBit = 0, codes = 0;
    for (unsigned seed = 1; seed <= 60; seed++) {
        Rng rng(seed + 3000);
        std::pair<size_t, size_t> n = expectKept(seed % 2 ? pasted(rng) : damaged(rng));
        eightBit += n.first;
        codes += n.second;
    }
    // The inputs hold many characters of both kinds away from the damage.
    EXPECT_GT(eightBit, 1000u);
    EXPECT_GT(codes, 1000u);
}

// The block loop of each kernel against the one-byte step, in-process, over
// stream buffers from 7 bytes up and short reads, so that buffer edges fall
// everywhere: the same reports and repairs.
TEST(HzcheckProperties, TheBlockLoopsMatchTheOneByteStep)
{
    std::vector<Streams> setups(4);
    setups[1].inSize = setups[1].outSize = 7;
    setups[2].inSize = 61;
    setups[2].outSize = 1021;
    setups[3].inSize = 1021;
    setups[3].readLimit = 100;
    auto checking = [](bool plain, kernels::Kernel k) {
        return [plain, k] {
            hzcheck::REPAIR = 1;
            hzcheck::MAXLINES = 999;
            hzcheck::Counts n = plain ? hzcheck::plainCheck("-", &stdIn, &stdOut)
                                      : hzcheck::checkWith(k, "-", &stdIn, &stdOut);
            endProgram(n.errors > 0 ? 1 : 0);
        };
    };
    for (unsigned seed = 1; seed <= 30; seed++) {
        Rng rng(seed + 2000);
        std::string in = damaged(rng);
        for (int copies = pick(rng, 0, 40); copies > 0; copies--)
            in += damaged(rng);
        Result plain = runInProcess(checking(true, kernels::PORTABLE), in);
        for (kernels::Kernel k : builtKernels()) {
            for (const Streams &s : setups)
                EXPECT_EQ(runInProcess(checking(false, k), in, s), plain)
                    << kernels::name(k) << ", buffers " << s.inSize << "/" << s.outSize << ", input " << shown(in);
        }
        EXPECT_EQ(run("hzcheck", {"-rm999"}, in), plain);
    }
}

// The table of codes with a character against iconv: all of them convert
// (and back), each of the others is dropped, and there are as many as
// GB 2312 has, 682 symbols and 6763 characters.
TEST(HzcheckAssignedCodes, AreWhatIconvConverts)
{
    std::string assigned, unassigned;
    int count = 0;
    for (int row = 0x21; row <= 0x7E; row++) {
        for (int cell = 0x21; cell <= 0x7E; cell++) {
            std::string code = {(char)(row | 0x80), (char)(cell | 0x80)};
            if (hzcheck::gbAssigned(row, cell)) {
                assigned += code;
                count++;
            } else {
                unassigned += code + "\n";
            }
        }
    }
    EXPECT_EQ(count, 682 + 6763);
    Result utf8 = runShell("iconv -f GB2312 -t UTF-8", assigned);
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_EQ(runShell("iconv -f UTF-8 -t GB2312", utf8.out), (Result{assigned, "", 0}));
    Result dropped = runShell("iconv -c -f GB2312 -t UTF-8", unassigned);
    EXPECT_EQ(dropped.out, std::string((size_t)(94 * 94 - count), '\n'));
    EXPECT_FALSE(hzcheck::gbAssigned(0x20, 0x21));
    EXPECT_FALSE(hzcheck::gbAssigned(0x30, 0x7F));
    EXPECT_FALSE(hzcheck::gbAssigned(-1, 0x21));
}

// The runs of rows that hzcheck's block loop takes whole, written with the
// table: the longest runs of rows whose every cell has a character.
TEST(HzcheckAssignedCodes, FullRowRunsAreTheLongestRunsOfFullRows)
{
    auto full = [](int row) {
        for (int cell = 0x21; cell <= 0x7E; cell++)
            if (!hzcheck::gbAssigned(row, cell))
                return false;
        return true;
    };
    std::vector<hzcheck::RowRun> runs;
    for (int row = 0x21; row <= 0x7E; row++) {
        if (!full(row))
            continue;
        if (!runs.empty() && runs.back().last == row - 1)
            runs.back().last = row;
        else
            runs.push_back({row, row});
    }
    std::stable_sort(runs.begin(), runs.end(), [](const hzcheck::RowRun &a, const hzcheck::RowRun &b) {
        return a.last - a.first > b.last - b.first;
    });
    ASSERT_EQ(runs.size(), (size_t)hzcheck::FULL_ROW_RUNS);
    for (int i = 0; i < hzcheck::FULL_ROW_RUNS; i++) {
        EXPECT_EQ(hzcheck::fullRowRuns[i].first, runs[(size_t)i].first) << i;
        EXPECT_EQ(hzcheck::fullRowRuns[i].last, runs[(size_t)i].last) << i;
    }
}

}  // namespace
