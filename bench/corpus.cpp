// Writes the benchmark corpora: the same seeded text in 8-bit GB, in SGB and
// in ZW, so that every program converts the same characters.
//
//   hz-corpus mixed|dense MIB SEED PREFIX
//   hz-corpus real MIB TEXT PREFIX
//
// writes PREFIX.gb, PREFIX.sgb, PREFIX.zw and PREFIX.zwa, each of at least
// MIB MiB.
// "mixed" is ASCII words and punctuation with runs of 1 to 40 Chinese
// characters (about a third of the bytes are high bytes), a line feed every
// 20 to 120 bytes and a tilde now and then; "dense" is about 90% Chinese
// characters in short lines. The characters are real GB 2312 ones (some
// punctuation and the first level of hanzi), so that general converters
// take the same text. The random numbers come from a fixed generator, so a
// seed gives the same bytes everywhere.
//
// "real" takes the lines of TEXT, 8-bit GB (say, message catalogs through
// iconv), over and over; its bytes that are no valid character are left
// out.
//
// The ZW form writes each line's Chinese runs as Chinese lines of GB units
// and its ASCII as comment lines, except for single ASCII bytes between
// characters, which go inside the Chinese line as "#" units. The ZWA form,
// for hzenc-zw -a, writes every line that holds a character as one Chinese
// line, its ASCII bytes as "#" units.
#include "sgb.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint64_t state;

// splitmix64: small, fast, and the same on every platform.
uint64_t next()
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A number in lo..hi.
int pick(int lo, int hi)
{
    return lo + (int)(next() % (uint64_t)(hi - lo + 1));
}

// One line of the text as a sequence of items: an ASCII byte (0..0x7F) or
// a GB code (row << 8 | cell).
using Line = std::basic_string<int>;

int gbChar()
{
    // Full-width punctuation that every converter maps the same way.
    static const int punctuation[] = {0x2122, 0x2123, 0x232C, 0x233A, 0x233F, 0x2321};
    if (pick(0, 15) == 0)
        return punctuation[pick(0, 5)];
    return pick(0x30, 0x56) << 8 | pick(0x21, 0x7E);  // level-1 hanzi
}

void asciiWord(Line &line)
{
    static const char punct[] = ",.;:!?()-\"'";
    for (int n = pick(1, 9); n > 0; n--)
        line += pick('a', 'z');
    if (pick(0, 5) == 0)
        line += punct[pick(0, (int)sizeof punct - 2)];
    if (pick(0, 150) == 0)
        line += '~';
    line += ' ';
}

Line mixedLine()
{
    Line line;
    size_t bytes = 0, target = (size_t)pick(20, 120);
    while (bytes < target) {
        if (pick(0, 13) == 0) {
            for (int n = pick(1, 40); n > 0; n--) {
                line += gbChar();
                bytes += 2;
            }
        } else {
            size_t before = line.size();
            asciiWord(line);
            bytes += line.size() - before;
        }
    }
    return line;
}

Line denseLine()
{
    static const char other[] = "0123456789 ,.:-~";
    Line line;
    for (int n = pick(8, 30); n > 0; n--)
        line += pick(0, 9) != 0 ? gbChar() : other[pick(0, (int)sizeof other - 2)];
    return line;
}

void writeGB(FILE *f, int code)
{
    fputc((code >> 8) + 0x80, f);
    fputc((code & 0xFF) + 0x80, f);
}

void writeSGB(FILE *f, int code)
{
    int lead, trail;
    gb2mac(code >> 8, code & 0xFF, &lead, &trail);
    fputc(lead, f);
    fputc(trail, f);
}

// The ZW form of one line: Chinese lines for the runs of characters (one
// ASCII byte between two characters stays inside as a "#" unit), comment
// lines for the ASCII text.
void writeZW(FILE *f, const Line &line)
{
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] < 0x80) {
            size_t j = i;
            while (j < line.size() && line[j] < 0x80)
                j++;
            for (; i < j; i++)
                fputc(line[i], f);
            fputc('\n', f);
            continue;
        }
        fputs("zW", f);
        while (i < line.size()) {
            if (line[i] >= 0x80) {
                fputc(line[i] >> 8, f);
                fputc(line[i] & 0xFF, f);
                i++;
            } else if (i + 1 < line.size() && line[i + 1] >= 0x80 && line[i] != '~') {
                fputc('#', f);
                fputc(line[i], f);
                i++;
            } else {
                break;
            }
        }
        fputs(i == line.size() ? "#\n" : "\n", f);
    }
}

// The ZWA form of one line.
void writeZWA(FILE *f, const Line &line)
{
    bool chinese = false;
    for (int item : line)
        chinese = chinese || item >= 0x80;
    if (!chinese) {
        for (int item : line)
            fputc(item, f);
        fputc('\n', f);
        return;
    }
    fputs("zW", f);
    for (int item : line) {
        if (item >= 0x80) {
            fputc(item >> 8, f);
            fputc(item & 0xFF, f);
        } else {
            fputc('#', f);
            fputc(item, f);
        }
    }
    fputs("#\n", f);
}

// The lines of an 8-bit GB file, valid characters as GB codes.
std::vector<Line> readLines(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (f == nullptr) {
        perror(path);
        exit(1);
    }
    std::vector<Line> lines(1);
    for (int c; (c = getc(f)) != EOF;) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c < 0x80) {
            lines.back() += c;
        } else if (c >= 0xA1 && c <= 0xFE) {
            int c2 = getc(f);
            if (c2 >= 0xA1 && c2 <= 0xFE && !(c == 0xFE && c2 == 0xFD))
                lines.back() += (c - 0x80) << 8 | (c2 - 0x80);
            else if (c2 != EOF)
                ungetc(c2, f);
        }
    }
    fclose(f);
    if (lines.back().empty())
        lines.pop_back();
    if (lines.empty()) {
        fprintf(stderr, "%s: no text\n", path);
        exit(1);
    }
    return lines;
}

FILE *create(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        perror(path.c_str());
        exit(1);
    }
    return f;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 || (strcmp(argv[1], "mixed") != 0 && strcmp(argv[1], "dense") != 0 &&
                      strcmp(argv[1], "real") != 0)) {
        fprintf(stderr, "usage: %s mixed|dense MIB SEED PREFIX\n       %s real MIB TEXT PREFIX\n",
                argv[0], argv[0]);
        return 1;
    }
    bool dense = strcmp(argv[1], "dense") == 0, real = strcmp(argv[1], "real") == 0;
    long long size = atoll(argv[2]) << 20;
    std::vector<Line> text;
    if (real)
        text = readLines(argv[3]);
    else
        state = strtoull(argv[3], nullptr, 10);
    std::string prefix = argv[4];
    FILE *gb = create(prefix + ".gb"), *sgb = create(prefix + ".sgb"), *zw = create(prefix + ".zw");
    FILE *zwa = create(prefix + ".zwa");
    for (long long written = 0, n = 0; written < size; n++) {
        Line line = real ? text[(size_t)n % text.size()] : dense ? denseLine() : mixedLine();
        for (int item : line) {
            if (item < 0x80) {
                fputc(item, gb);
                fputc(item, sgb);
                written++;
            } else {
                writeGB(gb, item);
                writeSGB(sgb, item);
                written += 2;
            }
        }
        fputc('\n', gb);
        fputc('\n', sgb);
        written++;
        writeZW(zw, line);
        writeZWA(zwa, line);
    }
    if (fclose(gb) != 0 || fclose(sgb) != 0 || fclose(zw) != 0 || fclose(zwa) != 0) {
        perror(prefix.c_str());
        return 1;
    }
    return 0;
}
