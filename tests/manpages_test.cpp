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

std::string squeezed(const std::string &s)
{
    std::string r;
    for (const std::string &w : words(s))
        r += (r.empty() ? "" : " ") + w;
    return r;
}

// The targets of the build (the programs, the library "gbcode" and the
// table "programs") and the files each is built from, as CMake lists them,
// with the headers of the folders these are in.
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

// The scanning of C++ text below is by hand: std::regex makes g++ 12 warn
// (-Wmaybe-uninitialized, inside std::function) in the sanitizer build.
bool wordChar(char c)
{
    return isalnum((unsigned char)c) || c == '_';
}

bool identifierStart(char c)
{
    return isalpha((unsigned char)c) || c == '_';
}

size_t skipSpaces(const std::string &s, size_t i)
{
    while (i < s.size() && isspace((unsigned char)s[i]))
        i++;
    return i;
}

// Whether an identifier starts at s[i] (and not in the middle of a word).
bool wordAt(const std::string &s, size_t i)
{
    return i < s.size() && identifierStart(s[i]) && (i == 0 || !wordChar(s[i - 1]));
}

// The end of the string literal that begins at the quote s[i] (the index
// after its closing quote), or npos when it is not closed.
size_t literalEnd(const std::string &s, size_t i)
{
    for (size_t j = i + 1; j < s.size(); j += s[j] == '\\' ? 2u : 1u)
        if (s[j] == '"')
            return j + 1;
    return std::string::npos;
}

// The identifier that ends at s[end] (exclusive), or "".
std::string identifierBefore(const std::string &s, size_t end)
{
    size_t start = end;
    while (start > 0 && wordChar(s[start - 1]))
        start--;
    return start < end && identifierStart(s[start]) ? s.substr(start, end - start) : "";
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

// The head of a definition on one line: at the left margin a type (no ";",
// "=" or "(" in it), the name, the parameters in parentheses and at most
// "const" after them. Each parameter's name is the identifier it ends with.
bool definitionHead(const std::string &line, Function *f)
{
    if (line.empty() || !(identifierStart(line[0]) || line[0] == '['))
        return false;
    size_t open = line.find('(');
    size_t close = open == std::string::npos ? open : line.find(')', open);
    if (close == std::string::npos || line.find_first_of(";=") < open)
        return false;
    std::string after = squeezed(line.substr(close + 1));
    size_t end = open;
    while (end > 0 && isspace((unsigned char)line[end - 1]))
        end--;
    f->name = identifierBefore(line, end);
    if (f->name.empty() || (after != "" && after != "const"))
        return false;
    f->params.clear();
    std::istringstream params(line.substr(open + 1, close - open - 1));
    for (std::string param; std::getline(params, param, ',');) {
        std::string name = identifierBefore(param, param.find_last_not_of(" \t") + 1);
        if (!name.empty())
            f->params.push_back(name);
    }
    return true;
}

// Definitions start at the left margin ("int main(int argc, char **argv)")
// and end at the first line that is a lone "}", as in all our sources.
std::vector<Function> functions(const std::string &text)
{
    std::vector<Function> found;
    std::istringstream in(withoutComments(text));
    Function *open = nullptr;
    for (std::string line; std::getline(in, line);) {
        Function f;
        if (!open && definitionHead(line, &f)) {
            found.push_back(f);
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

// The string literals in s, unescaped.
std::vector<std::string> literalsIn(const std::string &s)
{
    std::vector<std::string> found;
    for (size_t i = s.find('"'); i != std::string::npos; i = s.find('"', i)) {
        size_t end = literalEnd(s, i);
        if (end == std::string::npos)
            break;
        found.push_back(unescaped(s.substr(i + 1, end - i - 2)));
        i = end;
    }
    return found;
}

// Where the call of name begins at body[i]: the index after its "(", or
// npos.
size_t callAt(const std::string &body, size_t i, const std::string &name)
{
    if (!wordAt(body, i) || body.compare(i, name.size(), name) != 0)
        return std::string::npos;
    size_t j = skipSpaces(body, i + name.size());
    return j < body.size() && body[j] == '(' ? j + 1 : std::string::npos;
}

// A write to standard error: putMessage, putString or putBytes on &stdErr,
// the call as it stands up to its text, and the text: a run of string
// literals, or else the argument up to a comma or parenthesis.
struct StderrWrite {
    std::string call, arg;
};

std::vector<StderrWrite> stderrWrites(const std::string &body)
{
    std::vector<StderrWrite> found;
    for (size_t i = 0; i < body.size(); i++) {
        for (const char *name : {"putMessage", "putString", "putBytes"}) {
            size_t j = callAt(body, i, name);
            if (j == std::string::npos || body.compare(skipSpaces(body, j), 7, "&stdErr") != 0)
                continue;
            j = skipSpaces(body, skipSpaces(body, j) + 7);
            if (j == body.size() || body[j] != ',')
                continue;
            size_t arg = skipSpaces(body, j + 1), end = arg;
            while (end < body.size() && body[end] == '"' && literalEnd(body, end) != std::string::npos)
                end = skipSpaces(body, literalEnd(body, end));
            if (end == arg)
                end = std::min(body.find_first_of(",)", arg), body.size());
            found.push_back({body.substr(i, end - i), body.substr(arg, end - arg)});
        }
    }
    return found;
}

// The functions whose first parameter goes to standard error as it stands.
std::set<std::string> forwarders(const std::vector<Function> &fs)
{
    std::set<std::string> names;
    for (const Function &f : fs)
        for (const StderrWrite &w : stderrWrites(f.body))
            if (!f.params.empty() && w.arg == f.params[0])
                names.insert(f.name);
    return names;
}

StderrUse stderrUse(const Function &f, const std::set<std::string> &forwarding)
{
    StderrUse use;
    for (const StderrWrite &w : stderrWrites(f.body)) {
        std::vector<std::string> lits = literalsIn(w.arg);
        if (!lits.empty())
            use.formats.push_back(lits[0]);
        else if (!(forwarding.count(f.name) && w.arg == f.params[0]) && w.arg.rfind("strerror(", 0) != 0)
            use.unreadable.push_back(f.name + ": " + w.call);
    }
    for (const std::string &name : forwarding) {
        for (size_t i = 0; i < f.body.size(); i++) {
            size_t j = callAt(f.body, i, name);
            j = j == std::string::npos ? j : skipSpaces(f.body, j);
            if (j != std::string::npos && f.body[j] == '"' && literalEnd(f.body, j) != std::string::npos)
                use.formats.push_back(literalsIn(f.body.substr(j, literalEnd(f.body, j) - j))[0] +
                                      "%s");  // then the error text
        }
    }
    return use;
}

std::set<std::string> calledIn(const std::string &body)
{
    std::set<std::string> names;
    for (size_t i = 0; i < body.size(); i++) {
        if (!wordAt(body, i))
            continue;
        size_t end = i;
        while (end < body.size() && wordChar(body[end]))
            end++;
        size_t j = skipSpaces(body, end);
        if (j < body.size() && body[j] == '(')
            names.insert(body.substr(i, end - i));
        i = end - 1;
    }
    return names;
}

std::set<std::string> namesIn(const std::string &text)
{
    std::set<std::string> names;
    for (size_t i = 0; i < text.size(); i++) {
        if (!wordAt(text, i))
            continue;
        size_t end = i;
        while (end < text.size() && wordChar(text[end]))
            end++;
        names.insert(text.substr(i, end - i));
        i = end - 1;
    }
    return names;
}

// The identifier (or with qualified, a name with "::" in it) that starts at
// s[i], or "" when none does; *end is the index after it.
std::string identifierAt(const std::string &s, size_t i, size_t *end, bool qualified = false)
{
    if (!wordAt(s, i))
        return "";
    size_t j = i;
    while (j < s.size() && (wordChar(s[j]) || (qualified && s[j] == ':')))
        j++;
    *end = j;
    return s.substr(i, j - i);
}

// The index after the array bounds ("[94][12]") and spaces from s[i] on.
size_t skipBounds(const std::string &s, size_t i)
{
    for (i = skipSpaces(s, i); i < s.size() && s[i] == '['; i = skipSpaces(s, i)) {
        size_t close = s.find(']', i);
        if (close == std::string::npos)
            return s.size();
        i = close + 1;
    }
    return i;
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

// A definition "[static|inline|extern|const|constexpr ...] TYPE NAME[..] = {"
// at s[at]: its type and name, and the index of its brace; false if none.
bool dataHead(const std::string &s, size_t at, std::string *type, std::string *name, size_t *brace)
{
    static const std::set<std::string> qualifiers = {"static", "inline", "extern", "const", "constexpr"};
    size_t i = at, end = 0;
    std::string word = identifierAt(s, i, &end, true);
    while (qualifiers.count(word) && end < s.size() && isspace((unsigned char)s[end])) {
        i = skipSpaces(s, end);
        word = identifierAt(s, i, &end, true);
    }
    if (word.empty() || end >= s.size() || !isspace((unsigned char)s[end]))
        return false;
    *type = word;
    *name = identifierAt(s, skipSpaces(s, end), &end);
    if (name->empty() || name->find(':') != std::string::npos)
        return false;
    i = skipBounds(s, end);
    if (i >= s.size() || s[i] != '=')
        return false;
    i = skipSpaces(s, i + 1);
    if (i >= s.size() || s[i] != '{')
        return false;
    *brace = i;
    return true;
}

std::map<std::string, Data> dataIn(const std::string &text)
{
    std::map<std::string, Data> found;
    std::string plain = withoutComments(text);
    for (size_t at = 0; at < plain.size(); at = plain.find('\n', at) + 1) {
        std::string type, name;
        size_t brace;
        if (dataHead(plain, at, &type, &name, &brace)) {
            Data &d = found[name];
            d.type = type;
            for (const std::string &e : braced(plain, brace, ','))
                d.elements.push_back(namesIn(e));
        }
        if (plain.find('\n', at) == std::string::npos)
            break;
    }
    return found;
}

// The fields of each struct defined at the left margin, in order, each its
// name and whether it is a function pointer.
struct Field {
    std::string name;
    bool function;
};

// The name of a function-pointer field "(*name)" in decl, or "".
std::string functionField(const std::string &decl)
{
    for (size_t open = decl.find('('); open != std::string::npos; open = decl.find('(', open + 1)) {
        size_t i = skipSpaces(decl, open + 1), end = 0;
        if (i >= decl.size() || decl[i] != '*')
            continue;
        std::string name = identifierAt(decl, skipSpaces(decl, i + 1), &end);
        if (!name.empty() && skipSpaces(decl, end) < decl.size() && decl[skipSpaces(decl, end)] == ')')
            return name;
    }
    return "";
}

// The name that a declarator ends with, array bounds and spaces after it
// left out ("unsigned char buf[N]" gives "buf"), or "".
std::string declaredName(const std::string &part)
{
    size_t end = part.size();
    for (;;) {
        while (end > 0 && isspace((unsigned char)part[end - 1]))
            end--;
        if (end == 0 || part[end - 1] != ']')
            break;
        size_t open = part.rfind('[', end - 1);
        if (open == std::string::npos)
            return "";
        end = open;
    }
    return identifierBefore(part, end);
}

std::map<std::string, std::vector<Field>> structsIn(const std::string &text)
{
    std::map<std::string, std::vector<Field>> found;
    std::string plain = withoutComments(text);
    for (size_t at = 0; at < plain.size(); at = plain.find('\n', at) + 1) {
        size_t end = 0;
        std::string name;
        if (plain.compare(at, 6, "struct") == 0 && at + 6 < plain.size() &&
            isspace((unsigned char)plain[at + 6]))
            name = identifierAt(plain, skipSpaces(plain, at + 6), &end);
        size_t brace = name.empty() ? plain.size() : skipSpaces(plain, end);
        if (brace < plain.size() && plain[brace] == '{') {
            std::vector<Field> &fields = found[name];
            for (const std::string &decl : braced(plain, brace, ';')) {
                std::string f = functionField(decl);
                if (!f.empty()) {
                    fields.push_back({f, true});
                    continue;
                }
                std::istringstream parts(decl);
                for (std::string part; std::getline(parts, part, ',');) {
                    std::string n = declaredName(part);
                    if (!n.empty())
                        fields.push_back({n, false});
                }
            }
        }
        if (plain.find('\n', at) == std::string::npos)
            break;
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

// A message format as a pattern over the rendered page: its fixed text as it
// stands, and each run of conversions (%s, %c, %2x, %llu) as one word, the name the
// page gives to the value ("xx", "error text", "program"). It is written as
// a regular expression of the simplest kind, which found() reads: "\S+" one
// or more bytes other than white space, "\x" the byte x, and any other byte
// itself.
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

// Whether text from at on begins with what the pattern p matches from k on.
bool matchesAt(const std::string &text, size_t at, const std::string &p, size_t k)
{
    if (k == p.size())
        return true;
    if (p.compare(k, 3, "\\S+") == 0) {
        for (size_t end = at; end < text.size() && !isspace((unsigned char)text[end]); end++)
            if (matchesAt(text, end + 1, p, k + 3))
                return true;
        return false;
    }
    if (p[k] == '\\' && k + 1 < p.size())
        k++;
    return at < text.size() && text[at] == p[k] && matchesAt(text, at + 1, p, k + 1);
}

// Whether the pattern p matches anywhere in text.
bool found(const std::string &text, const std::string &p)
{
    for (size_t at = 0; at <= text.size(); at++)
        if (matchesAt(text, at, p, 0))
            return true;
    return false;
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
            EXPECT_TRUE(found(diagnostics, pattern(format)))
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
        std::replace(names.begin(), names.end(), ',', ' ');
        for (const std::string &n : words(names)) {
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
                return matchesAt(tag, 0, pattern(f), 0);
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
    // The patterns on the page's text: a value is a word, the rest is as it stands.
    const std::string ignored = pattern("ignored: %2x%2x (%s)\n");
    EXPECT_TRUE(found("the message ignored: rrcc (text) and", ignored));
    EXPECT_FALSE(found("ignored: rr cc (text)", ignored));
    EXPECT_FALSE(found("ignored: rrcc text", ignored));
    EXPECT_TRUE(matchesAt("ignored: xx (y)", 0, ignored, 0));
    EXPECT_FALSE(matchesAt("so ignored: xx (y)", 0, ignored, 0));
    // An encoding's input step is reached through its description by the
    // encoder that names it, and not by a decoder of the same encoding.
    auto writes = [](const std::string &name, const std::string &format) {
        std::vector<std::string> formats = programMessages(programs().at(name)).formats;
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    };
    EXPECT_TRUE(writes("hzenc-mac", "ignored user defined SGB code: %2x%2x\n"));
    EXPECT_FALSE(writes("hzenc-dos", "ignored user defined SGB code: %2x%2x\n"));
    EXPECT_FALSE(writes("hzdec-mac", "ignored non-Ascii character: %2x\n"));
    // The report of the pair encodings is theirs, although the encoders'
    // common step takes their lead bytes itself.
    EXPECT_TRUE(writes("hzenc-dos", "ignored non-Ascii character: %2x\n"));
    EXPECT_TRUE(writes("hzenc-utf8", "ignored invalid UTF-8 byte: %2x\n"));
    EXPECT_FALSE(writes("hzenc-utf8", "ignored non-Ascii character: %2x\n"));
    EXPECT_FALSE(writes("hzdec-utf8", "ignored character without a GB code: U+%04X\n"));
}

}  // namespace
