// The manual pages as they are installed: each renders without a warning,
// man-db reads its NAME line, its SYNOPSIS and DIAGNOSTICS say what the
// program really prints, and a CAVEATS section warns where users trip. The
// list of messages is read from the sources each program is built from (as
// the build lists them), so a message added to a program without its page
// makes these tests fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "run.h"

#ifndef HZ_MAN_DIR
#error "HZ_MAN_DIR must name the folder of the built manual pages"
#endif
#ifndef HZ_SOURCES_LIST
#error "HZ_SOURCES_LIST must name the list of the sources of each program"
#endif

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string source(const std::string &path)
{
    return readFile(path[0] == '/' ? path : std::string(HZ_SOURCE_DIR) + "/" + path);
}

std::string page(const std::string &name)
{
    return std::string(HZ_MAN_DIR) + "/" + name + ".1";
}

std::vector<std::string> words(const std::string &s)
{
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

// The targets of the build (the eight programs, the library "gbcode" and the
// table "programs") and the files each is built from, as CMake lists them, with the headers of the
// folders these are in.
std::map<std::string, std::vector<std::string>> buildSources()
{
    std::map<std::string, std::vector<std::string>> targets;
    std::istringstream in(readFile(HZ_SOURCES_LIST));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        std::set<std::string> files;
        for (size_t i = 1; i < w.size(); i++) {
            std::filesystem::path file(w[i]);
            if (file.is_relative())
                file = std::filesystem::path(HZ_SOURCE_DIR) / file;
            files.insert(file.string());
            for (const auto &entry : std::filesystem::directory_iterator(file.parent_path()))
                if (entry.path().extension() == ".h")
                    files.insert(entry.path().string());
        }
        targets[w[0]] = std::vector<std::string>(files.begin(), files.end());
    }
    return targets;
}

const std::map<std::string, std::vector<std::string>> &targets()
{
    static const std::map<std::string, std::vector<std::string>> t = buildSources();
    return t;
}

// C++ text without its comments; string and character literals are kept.
std::string withoutComments(const std::string &s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '"' || s[i] == '\'') {
            size_t j = i + 1;
            while (j < s.size() && s[j] != s[i])
                j += s[j] == '\\' ? 2u : 1u;
            r.append(s, i, j + 1 - i);
            i = j;
        } else if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n')
                i++;
            r += '\n';
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string::npos)
                break;
            i++;
        } else {
            r += s[i];
        }
    }
    return r;
}

// A function defined in a source file: its name, its parameters and its body.
struct Function {
    std::string name;
    std::vector<std::string> params;
    std::string body;
};

// Definitions start at the left margin ("int main(int argc, char **argv)")
// and end at the first line that is a lone "}", as in all our sources.
std::vector<Function> functions(const std::string &text)
{
    std::vector<Function> found;
    std::istringstream in(withoutComments(text));
    std::regex head(R"(^[A-Za-z_\[][^;=(]*\b([A-Za-z_]\w*)\s*\(([^)]*)\)\s*(const)?\s*$)");
    std::regex param(R"(([A-Za-z_]\w*)\s*(,|$))");
    Function *open = nullptr;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!open && std::regex_match(line, m, head)) {
            found.push_back({m[1], {}, ""});
            std::string params = m[2];
            for (auto p = std::sregex_iterator(params.begin(), params.end(), param);
                 p != std::sregex_iterator(); ++p)
                found.back().params.push_back((*p)[1]);
            open = &found.back();
        } else if (open) {
            open->body += line + "\n";
            if (line == "}")
                open = nullptr;
        }
    }
    return found;
}

std::string unescaped(const std::string &literal)
{
    std::string s;
    for (size_t i = 0; i < literal.size(); i++) {
        if (literal[i] != '\\') {
            s += literal[i];
            continue;
        }
        char e = literal[++i];
        s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    return s;
}

// What a function writes to standard error: the string literals passed to
// putMessage or putString on &stdErr, and the literals passed to a function
// that puts its own parameter there (the I/O failure report, whose message
// goes on with the system's error text). Any other text written to standard
// error is a source these tests cannot check, and fails them.
struct StderrUse {
    std::vector<std::string> formats;     // printf-like, as in the source
    std::vector<std::string> unreadable;  // writes whose text is not a literal
};

const std::regex writeToStderr(
    R"re(\b(putMessage|putString|putBytes)\s*\(\s*&stdErr\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+|[^,)]*))re");
const std::regex literal(R"lit("((?:[^"\\]|\\.)*)")lit");

std::vector<std::string> literalsIn(const std::string &s)
{
    std::vector<std::string> found;
    for (auto m = std::sregex_iterator(s.begin(), s.end(), literal); m != std::sregex_iterator(); ++m)
        found.push_back(unescaped((*m)[1]));
    return found;
}

// The functions whose first parameter goes to standard error as it stands.
std::set<std::string> forwarders(const std::vector<Function> &fs)
{
    std::set<std::string> names;
    for (const Function &f : fs)
        for (auto m = std::sregex_iterator(f.body.begin(), f.body.end(), writeToStderr);
             m != std::sregex_iterator(); ++m)
            if (!f.params.empty() && (*m)[2] == f.params[0])
                names.insert(f.name);
    return names;
}

StderrUse stderrUse(const Function &f, const std::set<std::string> &forwarding)
{
    StderrUse use;
    for (auto m = std::sregex_iterator(f.body.begin(), f.body.end(), writeToStderr);
         m != std::sregex_iterator(); ++m) {
        std::string arg = (*m)[2];
        std::vector<std::string> lits = literalsIn(arg);
        if (!lits.empty())
            use.formats.push_back(lits[0]);
        else if (!(forwarding.count(f.name) && arg == f.params[0]) && arg.rfind("strerror(", 0) != 0)
            use.unreadable.push_back(f.name + ": " + m->str());
    }
    for (const std::string &name : forwarding) {
        std::regex call("\\b" + name + R"re(\s*\(\s*"((?:[^"\\]|\\.)*)")re");
        for (auto m = std::sregex_iterator(f.body.begin(), f.body.end(), call);
             m != std::sregex_iterator(); ++m)
            use.formats.push_back(unescaped((*m)[1]) + "%s");  // then the error text
    }
    return use;
}

std::set<std::string> calledIn(const std::string &body)
{
    std::set<std::string> names;
    std::regex call(R"(\b([A-Za-z_]\w*)\s*\()");
    for (auto m = std::sregex_iterator(body.begin(), body.end(), call); m != std::sregex_iterator(); ++m)
        names.insert((*m)[1]);
    return names;
}

std::set<std::string> namesIn(const std::string &text)
{
    std::set<std::string> names;
    std::regex name(R"(\b[A-Za-z_]\w*)");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), name); m != std::sregex_iterator(); ++m)
        names.insert(m->str());
    return names;
}

// The text from the brace at open to its match, and the pieces it holds
// apart at its top level (what lies between its commas or semicolons).
std::vector<std::string> braced(const std::string &text, size_t open, char separator)
{
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (size_t i = open; i < text.size(); i++) {
        char c = text[i];
        depth += c == '{' || c == '(' || c == '<' ? 1 : c == '}' || c == ')' || c == '>' ? -1 : 0;
        if (depth == 0)
            break;
        if (depth == 1 && (c == separator || (c == '{' && i == open)))
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    pieces.erase(pieces.begin());
    if (!pieces.empty() && pieces.back().find_first_not_of(" \n") == std::string::npos)
        pieces.pop_back();
    return pieces;
}

// Data defined with a braced initializer at the left margin (an encoding's
// description, an entry of the program table): its type, and the names that
// each of its top-level elements holds.
struct Data {
    std::string type;
    std::vector<std::set<std::string>> elements;
};

std::map<std::string, Data> dataIn(const std::string &text)
{
    std::map<std::string, Data> found;
    std::string plain = withoutComments(text);
    std::regex head(R"((?:(?:static|inline|extern|const|constexpr)\s+)*([A-Za-z_][\w:]*)\s+([A-Za-z_]\w*)\s*(?:\[[^\]]*\])*\s*=\s*\{)");
    for (auto m = std::sregex_iterator(plain.begin(), plain.end(), head); m != std::sregex_iterator(); ++m) {
        size_t at = (size_t)m->position(0);
        if (at > 0 && plain[at - 1] != '\n')
            continue;
        Data &d = found[(*m)[2]];
        d.type = (*m)[1];
        for (const std::string &e : braced(plain, at + (size_t)m->length(0) - 1, ','))
            d.elements.push_back(namesIn(e));
    }
    return found;
}

// The fields of each struct defined at the left margin, in order, each its
// name and whether it is a function pointer.
struct Field {
    std::string name;
    bool function;
};

std::map<std::string, std::vector<Field>> structsIn(const std::string &text)
{
    std::map<std::string, std::vector<Field>> found;
    std::string plain = withoutComments(text);
    std::regex head(R"(struct\s+([A-Za-z_]\w*)\s*\{)");
    std::regex function(R"(\(\s*\*\s*([A-Za-z_]\w*)\s*\))");
    std::regex declarator(R"(([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*$)");
    for (auto m = std::sregex_iterator(plain.begin(), plain.end(), head); m != std::sregex_iterator(); ++m) {
        size_t at = (size_t)m->position(0);
        if (at > 0 && plain[at - 1] != '\n')
            continue;
        std::vector<Field> &fields = found[(*m)[1]];
        for (const std::string &decl : braced(plain, at + (size_t)m->length(0) - 1, ';')) {
            std::smatch f;
            if (std::regex_search(decl, f, function)) {
                fields.push_back({f[1], true});
                continue;
            }
            std::istringstream parts(decl);
            for (std::string part; std::getline(parts, part, ',');)
                if (std::regex_search(part, f, declarator))
                    fields.push_back({f[1], false});
        }
    }
    return found;
}

// Everything a program can write to standard error: the messages of its own
// functions and of the library functions it reaches. A function reaches what
// it calls and the library data it names; data reaches what its elements
// name, but an element that a function-pointer field holds only when the
// program calls that field somewhere (a decoder that names an encoding
// reaches its output step, not the encoder's input step).
StderrUse programMessages(const std::vector<std::string> &own)
{
    std::vector<Function> mine, library;
    std::map<std::string, Data> data;
    std::map<std::string, std::vector<Field>> structs;
    for (const std::string &file : own)
        for (Function &f : functions(source(file)))
            mine.push_back(f);
    std::vector<std::string> libraryFiles = targets().at("gbcode");
    for (const std::string &file : targets().at("programs"))
        libraryFiles.push_back(file);
    for (const std::string &file : libraryFiles) {
        for (Function &f : functions(source(file)))
            library.push_back(f);
        for (auto &d : dataIn(source(file)))
            data.insert(d);
        for (auto &s : structsIn(source(file)))
            structs.insert(s);
    }
    std::vector<Function> all = mine;
    all.insert(all.end(), library.begin(), library.end());
    std::set<std::string> forwarding = forwarders(all);

    std::set<std::string> reached;
    auto reach = [&](const Function &f) {
        bool grew = false;
        for (const std::string &n : calledIn(f.body))
            grew |= reached.insert(n).second;
        for (const std::string &n : namesIn(f.body))
            if (data.count(n))
                grew |= reached.insert(n).second;
        return grew;
    };
    for (const Function &f : mine)
        reach(f);
    for (bool grew = true; grew;) {
        grew = false;
        for (const Function &f : library)
            if (reached.count(f.name))
                grew |= reach(f);
        for (const auto &d : data) {
            if (!reached.count(d.first))
                continue;
            const std::vector<Field> &fields = structs[d.second.type];
            for (size_t i = 0; i < d.second.elements.size(); i++) {
                if (i < fields.size() && fields[i].function && !reached.count(fields[i].name))
                    continue;
                for (const std::string &n : d.second.elements[i])
                    grew |= reached.insert(n).second;
            }
        }
    }

    StderrUse use;
    auto add = [&](const Function &f) {
        StderrUse u = stderrUse(f, forwarding);
        for (const std::string &format : u.formats)
            if (std::find(use.formats.begin(), use.formats.end(), format) == use.formats.end())
                use.formats.push_back(format);
        use.unreadable.insert(use.unreadable.end(), u.unreadable.begin(), u.unreadable.end());
    };
    for (const Function &f : mine)
        add(f);
    for (const Function &f : library)
        if (reached.count(f.name))
            add(f);
    return use;
}

std::string squeezed(const std::string &s)
{
    std::string r;
    for (const std::string &w : words(s))
        r += (r.empty() ? "" : " ") + w;
    return r;
}

// A message format as a pattern over the rendered page: its fixed text as it
// stands, and each run of conversions (%s, %c, %2x, %llu) as one word, the name the
// page gives to the value ("xx", "error text", "program").
std::string pattern(const std::string &format)
{
    std::string fixed = format;
    while (!fixed.empty() && fixed.back() == '\n')
        fixed.pop_back();
    std::string p;
    bool inValue = false;
    for (size_t i = 0; i < fixed.size(); i++) {
        if (fixed[i] == '%' && i + 1 < fixed.size() && fixed[i + 1] != '%') {
            while (i + 1 < fixed.size() && (isdigit((unsigned char)fixed[i + 1]) || fixed[i + 1] == 'l'))
                i++;
            i++;
            if (!inValue)
                p += R"(\S+)";
            inValue = true;
            continue;
        }
        if (fixed[i] == '%')
            i++;
        inValue = false;
        if (isspace((unsigned char)fixed[i]))
            p += ' ';
        else if (strchr(R"(\^$.|?*+()[]{}/)", fixed[i]))
            p += std::string("\\") + fixed[i];
        else
            p += fixed[i];
    }
    return squeezed(p);
}

// The page as plain text, one line per paragraph and no hyphenation, cut
// into its sections by heading.
std::map<std::string, std::string> sections(const std::string &name)
{
    Result r = runShell("groff -man -Tascii -P-cbou -rHY=0 -rLL=2000n '" + page(name) + "'", "");
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> parts;
    std::istringstream in(r.out);
    std::string heading;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && isupper((unsigned char)line[0]))
            heading = line;
        else
            parts[heading] += line + "\n";
    }
    for (auto &part : parts)
        part.second = squeezed(part.second);
    return parts;
}

// The eight programs and their own sources.
std::map<std::string, std::vector<std::string>> programs()
{
    std::map<std::string, std::vector<std::string>> p = targets();
    p.erase("gbcode");
    p.erase("programs");
    return p;
}

TEST(ManualPages, OneForEachProgramOfTheBuild)
{
    ASSERT_EQ(programs().size(), 8u);
    for (const auto &p : programs())
        EXPECT_FALSE(readFile(page(p.first)).empty()) << p.first;
}

// On groff's default device and on the terminal device that man uses.
TEST(ManualPages, RenderWithoutAWarning)
{
    for (const auto &p : programs())
        for (const std::string device : {"", " -Tutf8"}) {
            Result r = runShell("groff -man -ww -z" + device + " '" + page(p.first) + "'", "");
            EXPECT_EQ(r, (Result{"", "", 0})) << p.first << device;
        }
}

// Where users trip (input in another encoding, messages without a position,
// other readers of HZ, line ends) each page says in a section of its own.
TEST(ManualPages, EveryPageHasCaveats)
{
    for (const auto &p : programs()) {
        std::map<std::string, std::string> parts = sections(p.first);
        ASSERT_TRUE(parts.count("CAVEATS")) << p.first << " has no CAVEATS section";
        EXPECT_NE(parts["CAVEATS"], "") << p.first;
    }
}

TEST(ManualPages, ManDbReadsTheNameLine)
{
    for (const auto &p : programs()) {
        Result r = runShell("lexgrog '" + page(p.first) + "'", "");
        EXPECT_EQ(r.status, 0) << p.first << ": " << r;
        EXPECT_NE(r.out.find(": \"" + p.first + " - "), std::string::npos) << p.first << ": " << r;
    }
}

// "man -l" on the compressed page that is installed, from a folder that is
// not the root of a manual tree.
TEST(ManualPages, ManShowsTheInstalledPage)
{
    for (const auto &p : programs()) {
        Result r = runShell("cd / && MANWIDTH=80 man -l '" + page(p.first) + ".gz'", "");
        EXPECT_EQ(r.status, 0) << p.first << ": " << r.err;
        EXPECT_EQ(r.err, "") << p.first;
        EXPECT_NE(r.out.find("NAME"), std::string::npos) << p.first;
        EXPECT_NE(r.out.find(p.first), std::string::npos) << p.first;
        EXPECT_NE(r.out.find("DIAGNOSTICS"), std::string::npos) << p.first;
    }
}

TEST(ManualPages, EveryMessageTheSourceCanWriteIsInDiagnostics)
{
    for (const auto &p : programs()) {
        StderrUse use = programMessages(p.second);
        EXPECT_EQ(use.unreadable, std::vector<std::string>{}) << p.first;
        ASSERT_FALSE(use.formats.empty()) << p.first;
        std::string diagnostics = sections(p.first)["DIAGNOSTICS"];
        for (const std::string &format : use.formats)
            EXPECT_TRUE(std::regex_search(diagnostics, std::regex(pattern(format))))
                << p.first << " can write \"" << shown(format) << "\", which its page does not show as "
                << pattern(format);
    }
}

// The lines of a section of a page's roff source.
std::vector<std::string> roffSection(const std::string &name, const std::string &heading)
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(page(name)));
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0)
            inside = line == ".SH " + heading;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

// Roff text as it reads: font changes dropped, "\-" a minus, "\e" a backslash.
std::string plainRoff(const std::string &roff)
{
    std::string s;
    for (size_t i = 0; i < roff.size(); i++) {
        if (roff[i] != '\\' || i + 1 == roff.size()) {
            s += roff[i];
        } else if (roff[i + 1] == 'f') {
            i += 2;  // \fB, \fI, \fR, \fP
        } else {
            s += roff[i + 1] == 'e' ? '\\' : roff[i + 1];
            i++;
        }
    }
    return squeezed(s);
}

// Each message a DIAGNOSTICS entry names (the tag line after ".TP") is one
// that a program of the page can write; a page shared by two programs may
// name the messages of either.
TEST(ManualPages, DiagnosticsNameOnlyMessagesTheProgramsWrite)
{
    for (const auto &p : programs()) {
        std::vector<std::string> name = roffSection(p.first, "NAME");
        ASSERT_FALSE(name.empty()) << p.first;
        std::vector<std::string> formats;
        std::string names = name[0].substr(0, name[0].find(" \\-"));
        for (const std::string &n : words(std::regex_replace(names, std::regex(","), " "))) {
            ASSERT_TRUE(programs().count(n)) << p.first << " names " << n;
            for (const std::string &f : programMessages(programs().at(n)).formats)
                formats.push_back(f);
        }
        std::vector<std::string> diagnostics = roffSection(p.first, "DIAGNOSTICS");
        for (size_t i = 0; i + 1 < diagnostics.size(); i++) {
            if (diagnostics[i] != ".TP")
                continue;
            std::string tag = plainRoff(diagnostics[i + 1]);
            bool known = std::any_of(formats.begin(), formats.end(), [&](const std::string &f) {
                return std::regex_search(tag, std::regex("^" + pattern(f)));
            });
            EXPECT_TRUE(known) << p.first << " lists \"" << tag << "\", which no program of its page writes";
        }
    }
}

TEST(ManualPages, SynopsisIsTheUsageLine)
{
    for (const auto &p : programs()) {
        std::string synopsis = sections(p.first)["SYNOPSIS"];
        EXPECT_NE(synopsis.find(p.first + " "), std::string::npos) << p.first;
        for (const std::string &format : programMessages(p.second).formats) {
            if (format.rfind("usage: %s ", 0) != 0)
                continue;
            std::string line = p.first + " " + squeezed(format.substr(9));
            EXPECT_NE(synopsis.find(line), std::string::npos)
                << p.first << ": \"" << line << "\" not in \"" << synopsis << "\"";
        }
    }
}

// The reading of the sources itself, on the one library function whose
// message is known: GBrange reports a code out of range.
TEST(ManualPages, MessagesAreReadFromTheSources)
{
    std::vector<Function> fs = functions(source("gbcode/gbcode.cpp"));
    StderrUse use;
    for (const Function &f : fs)
        if (f.name == "GBrange")
            use = stderrUse(f, {});
    EXPECT_EQ(use.formats, std::vector<std::string>{"GB code out of range: %c%c (hex: %2x%2x)\n"});
    EXPECT_EQ(pattern("ignored: %2x%2x (%s)\n"), R"(ignored: \S+ \(\S+\))");
    EXPECT_EQ(pattern("%s:%llu:%llu: at 0x%02x\n"), R"(\S+:\S+:\S+: at 0x\S+)");
    // An encoding's input step is reached through its description by the
    // encoder that names it, and not by a decoder of the same encoding.
    auto writes = [](const std::string &name, const std::string &format) {
        std::vector<std::string> formats = programMessages(programs().at(name)).formats;
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    };
    EXPECT_TRUE(writes("hzenc-mac", "ignored user defined SGB code: %2x%2x\n"));
    EXPECT_FALSE(writes("hzenc-dos", "ignored user defined SGB code: %2x%2x\n"));
    EXPECT_FALSE(writes("hzdec-mac", "ignored non-Ascii character: %2x\n"));
}

}  // namespace
