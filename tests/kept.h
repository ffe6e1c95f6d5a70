// What a repair by hzcheck must keep: every character of the input that no
// report names comes out as the same character, in its place. Shared by
// tests/hzcheck_test.cpp and the fuzz harness of hzcheck, which run the
// programs their own ways; the logic here only reads and builds bytes.
//
// A character here is one whose reading does not hang on how the damage
// around it is repaired:
// - an 8-bit pair: in each run of bytes 0x80..0xFF, in GB mode or not, the
//   bytes are paired from the run's start as hzenc-dos pairs them: two
//   bytes 0xA1..0xFE are one (but 0xFE 0xFD, which would read as "~}", is
//   none), any other byte stands alone;
// - a GB code in GB mode: each line is read from its start outside GB mode
//   as the decoders read HZ, and a run counts from its "~{" up to its first
//   unit that is not two bytes 0x21..0x7E. The rest of that line is left
//   out: where units begin again after such a unit is the repair's guess.
// A report names a character when it stands at one of its two bytes.
//
// That the repair keeps the others is shown by a second repair, of the input
// with each of them replaced by a marker: a code of the rows 0x30..0x56,
// whose every cell has a character, that the first repair does not hold.
// Decoded by hzdec-dos, the two repairs must be the same text but for the
// markers, each of which stands once, in order, where its character stood.
#ifndef TESTS_KEPT_H
#define TESTS_KEPT_H

#include <set>
#include <string>
#include <vector>

namespace kept {

struct Character {
    size_t at;         // the offset of its first byte in the input
    bool eightBit;     // an 8-bit pair, or else a GB code in GB mode
    std::string code;  // as 8-bit GB, the form hzdec-dos writes it in
};

inline bool high(char c)
{
    return (unsigned char)c >= 0x80;
}

inline bool gbByte(char c)
{
    return c >= 0x21 && c <= 0x7E;
}

// The characters of in, in the order of their offsets.
inline std::vector<Character> characters(const std::string &in)
{
    std::vector<Character> pairs, codes;
    for (size_t i = 0; i < in.size();) {
        auto lead = [](char c) { return (unsigned char)c >= 0xA1 && (unsigned char)c <= 0xFE; };
        if (i + 1 < in.size() && lead(in[i]) && lead(in[i + 1])) {
            if (in.compare(i, 2, "\xfe\xfd") != 0)
                pairs.push_back({i, true, in.substr(i, 2)});
            i += 2;
        } else {
            i++;
        }
    }
    bool gbMode = false;
    for (size_t i = 0; i < in.size();) {
        if (!gbMode) {
            // "~~", "~{", "~}" and a soft break are read as escapes; any
            // other tilde stands alone, the byte after it read afresh.
            if (in[i] == '~' && i + 1 < in.size() &&
                std::string("~{}\n").find(in[i + 1]) != std::string::npos) {
                gbMode = in[i + 1] == '{';
                i += 2;
            } else {
                i++;
            }
        } else if (in.compare(i, 2, "~}") == 0) {
            gbMode = false;
            i += 2;
        } else if (i + 1 < in.size() && gbByte(in[i]) && gbByte(in[i + 1])) {
            codes.push_back({i, false, {(char)(in[i] | 0x80), (char)(in[i + 1] | 0x80)}});
            i += 2;
        } else {
            i = in.find('\n', i);
            if (i == std::string::npos)
                break;
            gbMode = false;
            i++;
        }
    }
    std::vector<Character> all(pairs.size() + codes.size());
    size_t p = 0, q = 0;
    for (Character &c : all)
        c = q == codes.size() || (p < pairs.size() && pairs[p].at < codes[q].at) ? pairs[p++]
                                                                                 : codes[q++];
    return all;
}

// The characters at none of whose bytes a report stands (reported: the
// offsets of the reports).
inline std::vector<Character> unreported(const std::vector<Character> &chars,
                                         const std::vector<size_t> &reported)
{
    const std::set<size_t> at(reported.begin(), reported.end());
    std::vector<Character> left;
    for (const Character &c : chars)
        if (at.count(c.at) == 0 && at.count(c.at + 1) == 0)
            left.push_back(c);
    return left;
}

// Cuts decoded output of hzdec-dos into its characters and bytes: a byte
// 0x80..0xFF and the one after it are a character.
inline std::vector<std::string> pieces(const std::string &decoded)
{
    std::vector<std::string> p;
    for (size_t i = 0; i < decoded.size(); i += p.back().size())
        p.push_back(decoded.substr(i, high(decoded[i]) ? 2 : 1));
    return p;
}

// The input with markers in place of chars, and which characters they
// replace. decoded is the first repair, decoded: the markers are codes it
// does not hold. Where the marker rows run out, the last characters keep
// their bytes.
struct Marked {
    std::string in;
    std::vector<Character> chars;     // the characters replaced
    std::vector<std::string> marker;  // marker[k], as 8-bit GB, in the place of chars[k]
};

inline Marked withMarkers(const std::string &in, const std::vector<Character> &chars,
                          const std::string &decoded)
{
    const std::vector<std::string> pieced = pieces(decoded);
    const std::set<std::string> held(pieced.begin(), pieced.end());
    Marked m{in, {}, {}};
    int next = 0;  // the next marker to try: row 0x30 + next / 94, cell 0x21 + next % 94
    for (const Character &c : chars) {
        std::string code;
        for (; next < (0x56 - 0x30 + 1) * 94 && code.empty(); next++) {
            code = {(char)(0xB0 + next / 94), (char)(0xA1 + next % 94)};
            if (held.count(code) > 0)
                code.clear();
        }
        if (code.empty())
            break;
        m.in[c.at] = c.eightBit ? code[0] : (char)(code[0] & 0x7F);
        m.in[c.at + 1] = c.eightBit ? code[1] : (char)(code[1] & 0x7F);
        m.chars.push_back(c);
        m.marker.push_back(code);
    }
    return m;
}

// "" when decodedMarked, the decoded repair of m.in, is decoded, the decoded
// repair of the input, but for the markers, each once and in the place of
// its character; else where it is not.
inline std::string markersInPlace(const std::string &decoded, const std::string &decodedMarked,
                                  const Marked &m)
{
    std::vector<std::string> a = pieces(decoded), b = pieces(decodedMarked);
    size_t k = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        if (a[i] == b[i])
            continue;
        if (k < m.marker.size() && b[i] == m.marker[k] && a[i] == m.chars[k].code) {
            k++;
            continue;
        }
        return "piece " + std::to_string(i) + " of the repair differs";
    }
    if (a.size() != b.size())
        return "the repairs have " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
               " pieces";
    if (k < m.marker.size())
        return "the character at offset " + std::to_string(m.chars[k].at) + " is not in its place";
    return "";
}

}  // namespace kept

#endif
