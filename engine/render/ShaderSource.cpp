#include "engine/render/ShaderSource.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/render/GraphicsDevice.h"

namespace meadow {
namespace fs = std::filesystem;

namespace {

// A static inside the function is built on first use, so paths can be added from another file's
// static initialiser whatever order those run in.
std::vector<fs::path>& SearchPaths() {
    static std::vector<fs::path> paths;
    return paths;
}

// One source line after expansion. `file` indexes the Expander's `files` and `line` counts from 1
// in that file, so lines can be sorted into sections or dropped without losing where the others
// came from.
struct Line {
    std::string text;
    int file;
    int line;
};

// State shared by the recursive Expand calls of one load. Use a new one per load: `included` is
// not cleared, so a second load would skip the includes the first had read.
struct Expander {
    std::vector<std::string> files;  // display names
    // Canonical paths of the files opened so far, the root file among them.
    std::vector<fs::path> included;
    std::string error;

    // New names go at the end, so the indexes already stored in Lines stay valid.
    int FileIndex(const fs::path& p) {
        std::string shown = p.filename().string();
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i] == shown) return static_cast<int>(i);
        files.push_back(shown);
        return static_cast<int>(files.size()) - 1;
    }

    // Reads `file` with its includes expanded into `out`.
    bool Expand(const fs::path& file, std::vector<Line>& out, int depth) {
        std::ifstream in(file);
        if (!in) {
            error = file.filename().string() + ": cannot be read (" + file.string() + ")";
            return false;
        }
        // Kept as an index, not a reference, because nested includes may grow `files` and move its
        // strings.
        const int idx = FileIndex(file);
        // Recorded before the lines are read, so that a file including itself, directly or through
        // others, is found in the list. The canonical form makes "lib/../b.glsl" and "b.glsl"
        // compare equal.
        included.push_back(fs::weakly_canonical(file));
        std::string text;
        int lineNo = 0;
        while (std::getline(in, text)) {
            ++lineNo;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            std::size_t p = text.find_first_not_of(" \t");
            // The engine writes the version line itself, first in every stage.
            if (p != std::string::npos && text.compare(p, 8, "#version") == 0) continue;
            // This runs ahead of the GLSL preprocessor, so an include is expanded even inside an
            // #if that turns out false.
            if (p != std::string::npos && text.compare(p, 8, "#include") == 0) {
                const std::size_t q1 = text.find('"', p);
                const std::size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
                if (q2 == std::string::npos) {
                    error = files[static_cast<std::size_t>(idx)] + ":" + std::to_string(lineNo) +
                            ": #include needs a quoted file name";
                    return false;
                }
                const std::string name = text.substr(q1 + 1, q2 - q1 - 1);
                fs::path target = file.parent_path() / name;
                // The folder of the including file wins over the search paths, so a local file can
                // stand in for a shared one of the same name.
                if (!fs::exists(target)) {
                    auto r = ShaderSource::Resolve(name);
                    if (!r) {
                        error = files[static_cast<std::size_t>(idx)] + ":" + std::to_string(lineNo) +
                                ": cannot find include \"" + name + "\"";
                        return false;
                    }
                    target = *r;
                }
                // The root has depth 0, so files at depths 0 to 16 may include others and an
                // include line met at depth 17 fails. The test comes before the lookup in
                // `included`, so it applies to files already read as well.
                if (depth > 16) {
                    error = files[static_cast<std::size_t>(idx)] + ":" + std::to_string(lineNo) +
                            ": includes nest too deep";
                    return false;
                }
                const fs::path canon = fs::weakly_canonical(target);
                // A file already read in this load adds nothing, which also ends include cycles.
                if (std::find(included.begin(), included.end(), canon) != included.end()) continue;
                // The nested lines land in `out` at the place of the #include line, which is
                // itself not kept. On failure the innermost call has set `error`, and the outer
                // ones leave it as it is.
                if (!Expand(target, out, depth + 1)) return false;
                continue;
            }
            out.push_back({text, idx, lineNo});
        }
        return true;
    }
};

// "#pragma word rest" -> word and rest; false for lines that are not pragmas.
bool ParsePragma(const std::string& text, std::string& word, std::string& rest) {
    std::istringstream s(text);
    std::string hash, pragma;
    s >> hash;
    if (hash == "#pragma") {
        s >> word;
    } else if (hash == "#") {
        s >> pragma;
        if (pragma != "pragma") return false;
        s >> word;
    } else {
        return false;
    }
    std::getline(s, rest);
    const std::size_t a = rest.find_first_not_of(" \t");
    const std::size_t b = rest.find_last_not_of(" \t");
    rest = a == std::string::npos ? std::string() : rest.substr(a, b - a + 1);
    return true;
}

// `text` must be a single line without a '\n' of its own. A second line inside it would get no
// Origin, and the messages for all lines after it would point to the wrong place.
void Append(ShaderStageSource& s, const std::string& text, int file, int line) {
    s.text += text;
    s.text += '\n';
    s.lines.push_back({file, line});
}

void Append(ShaderStageSource& s, const std::vector<Line>& lines) {
    for (const Line& l : lines) Append(s, l.text, l.file, l.line);
}

// Needs a line read from a file: the -1 that marks engine lines is no valid index here.
std::string Where(const std::vector<std::string>& files, const Line& l) {
    return files[static_cast<std::size_t>(l.file)] + ":" + std::to_string(l.line);
}

// The engine's first lines of every stage, in the GLSL 4.50 form; Emit swaps them line for line.
void AppendPreamble(ShaderStageSource& s) {
    Append(s, "#version 450 core", -1, 0);
    Append(s, "#define MEADOW_GL 1", -1, 0);
    // Left blank in 4.50 to hold the place of the precision line, so both dialects have the same
    // number of lines.
    Append(s, "", -1, 0);  // the default precisions of GLSL ES
    static_assert(ShaderStageSource::kPreambleLines == 3, "Emit swaps each of these lines");
}

// The cast matters because isalnum is undefined for negative values, which a plain char may hold
// for bytes above 127.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The numbers of a constant initialiser: "1.0", "-2", "true", "vec4(0.5, 1.0, 0.0, 1.0)".
bool ParseInitialiser(std::string_view text, std::vector<float>& out) {
    // Returns true when the text was understood. On false, `out` may hold the numbers read before
    // the failure, so callers must check the result first.
    out.clear();
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    skipSpace();
    if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
        std::size_t j = i;
        while (j < text.size() && IsIdentChar(text[j])) ++j;
        const std::string_view word = text.substr(i, j - i);
        // Booleans become 1 and 0, as the defaults are handed on as floats.
        if (word == "true" || word == "false") {
            out.push_back(word == "true" ? 1.f : 0.f);
            i = j;
            skipSpace();
            return i == text.size();
        }
        // Any other word must be a constructor such as vec4( ... ). Its name is not checked, and
        // the count of values is the count of arguments, so "vec4(1.0)" yields one value.
        i = j;
        skipSpace();
        if (i >= text.size() || text[i] != '(') return false;
        ++i;
        const std::size_t close = text.rfind(')');
        if (close == std::string_view::npos || close < i) return false;
        std::string_view inner = text.substr(i, close - i);
        std::size_t k = 0;
        // The <= lets the empty piece after a trailing comma be parsed and refused: "1.0," has
        // size 4 and k reaches 4. Without a trailing comma, the last piece sets k to size + 1 and
        // the loop ends. Empty parentheses fail the same way on their first piece.
        while (k <= inner.size()) {
            std::size_t comma = inner.find(',', k);
            if (comma == std::string_view::npos) comma = inner.size();
            std::vector<float> one;
            // Arguments go through the same parser, so signs, suffixes and booleans work inside a
            // constructor too. An argument must come to exactly one number.
            if (!ParseInitialiser(inner.substr(k, comma - k), one) || one.size() != 1) return false;
            out.push_back(one[0]);
            k = comma + 1;
        }
        return !out.empty();
    }
    std::string number(text.substr(i));
    while (!number.empty() && std::isspace(static_cast<unsigned char>(number.back()))) number.pop_back();
    // strtof doesn't know the GLSL suffixes and would stop in front of them, failing the check for
    // a full match below.
    if (!number.empty() && (number.back() == 'u' || number.back() == 'U' || number.back() == 'f' || number.back() == 'F'))
        number.pop_back();
    if (number.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(number.c_str(), &end);
    // The whole text must be consumed, so an expression such as "1.0 * 2.0" is refused instead of
    // being read as 1.
    if (end != number.c_str() + number.size()) return false;
    out.push_back(v);
    return true;
}

// Cuts " = value" from a line declaring one uniform with an initialiser; the line keeps its
// place (and the comment after it) so that line numbers stay true.
void CutInitialiser(std::string& line, std::vector<UniformDefault>* defaults) {
    const std::size_t start = line.find_first_not_of(" \t");
    // Only a declaration that begins its line with "uniform " is handled; one behind a layout
    // qualifier passes through unchanged.
    if (start == std::string::npos || line.compare(start, 8, "uniform ") != 0) return;
    const std::size_t eq = line.find('=', start);
    const std::size_t semi = line.find(';', start);
    // An '=' after the semicolon belongs to something else, as in "uniform float a; // a = 1", so
    // the line is left alone.
    if (eq == std::string::npos || semi == std::string::npos || eq > semi) return;
    std::size_t nameEnd = eq;
    while (nameEnd > start && std::isspace(static_cast<unsigned char>(line[nameEnd - 1]))) --nameEnd;
    // Walks back from the '=' over spaces and then over identifier characters, which finds the
    // name whatever the type in front of it.
    std::size_t nameStart = nameEnd;
    while (nameStart > start && IsIdentChar(line[nameStart - 1])) --nameStart;
    UniformDefault d;
    d.name = line.substr(nameStart, nameEnd - nameStart);
    // Parsed before the erase below, because the view points into `line`.
    const bool parsed = !d.name.empty() && ParseInitialiser(std::string_view(line).substr(eq + 1, semi - eq - 1), d.values);
    // Erases from the end of the name up to the semicolon: "uniform float _Gloss = 0.5; // shine"
    // becomes "uniform float _Gloss; // shine", with 0.5 reported for _Gloss. The cut is made even
    // if the value was not understood; in that case no default is reported.
    line.erase(nameEnd, semi - nameEnd);
    if (parsed && defaults) defaults->push_back(std::move(d));
}

} // namespace

std::string ShaderStageSource::Emit(ShaderLanguage language, std::vector<UniformDefault>* defaults) const {
    // Cleared for both dialects, so a caller reusing the vector gets no defaults left from another
    // stage. For 4.50 it stays empty, as the initialisers remain in the text.
    if (defaults) defaults->clear();
    if (language == ShaderLanguage::Glsl450) return text;
    std::string out;
    out.reserve(text.size() + 128);
    std::size_t pos = 0;
    int lineNo = 0;
    std::string line;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        line.assign(text, pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // The first three lines are replaced by position without looking at them, so `text` must
        // start with the lines of AppendPreamble.
        if (lineNo == 1) line = "#version 300 es";
        else if (lineNo == 2) line = "#define MEADOW_GLES 1";
        else if (lineNo == 3)
            line = "precision highp float; precision highp int; precision highp sampler2D; "
                   "precision highp sampler2DShadow;";
        else CutInitialiser(line, defaults);
        out += line;
        out += '\n';
    }
    return out;
}

std::string ShaderStageSource::MapLog(std::string_view log) const {
    std::string out;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string_view::npos) end = log.size();
        std::string_view line = log.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        // Find "<string>:<line>" or "<string>(<line>)", the forms drivers use.
        std::string mapped;
        // Tries digit runs from left to right until one fits. For "0:12(3): error: x", the run "0"
        // is followed by ':' and then by 12, the generated line. What stands in front of the
        // match, such as "ERROR: ", is dropped.
        for (std::size_t i = 0; i < line.size() && mapped.empty(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(line[i]))) continue;
            std::size_t j = i;
            while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
            if (j >= line.size() || (line[j] != ':' && line[j] != '(')) {
                i = j;
                continue;
            }
            std::size_t k = j + 1;
            std::size_t numStart = k;
            while (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]))) ++k;
            if (k == numStart) {
                i = j;
                continue;
            }
            const int generated = std::stoi(std::string(line.substr(numStart, k - numStart)));
            // Skip the column and the separators up to the message.
            while (k < line.size() && (line[k] == '(' || line[k] == ')' || std::isdigit(static_cast<unsigned char>(line[k]))))
                ++k;
            while (k < line.size() && (line[k] == ':' || line[k] == ' ')) ++k;
            // Stays for engine lines, whose file is -1, and for numbers outside the text.
            std::string where = "<engine>";
            if (generated >= 1 && generated <= static_cast<int>(lines.size())) {
                const Origin& o = lines[static_cast<std::size_t>(generated - 1)];
                if (o.file >= 0) where = files[static_cast<std::size_t>(o.file)] + ":" + std::to_string(o.line);
            }
            mapped = where + ": " + std::string(line.substr(k));
        }
        // Lines without a position, such as a summary, are passed on unchanged.
        out += mapped.empty() ? std::string(line) : mapped;
        out += '\n';
    }
    if (!out.empty()) out.pop_back();
    return out;
}

ShaderLanguage ShaderSource::CurrentLanguage() {
    // Any backend other than GLES gets the 4.50 text.
    return GraphicsDevice::backend() == RenderBackend::GLES ? ShaderLanguage::GlslEs300 : ShaderLanguage::Glsl450;
}

std::string ShaderSource::Translate(std::string_view glsl450, ShaderLanguage language) {
    if (language == ShaderLanguage::Glsl450) return std::string(glsl450);
    std::string out;
    std::size_t pos = 0;
    bool versionSeen = false, precisionPlaced = false;
    while (pos < glsl450.size()) {
        std::size_t end = glsl450.find('\n', pos);
        if (end == std::string_view::npos) end = glsl450.size();
        std::string_view line = glsl450.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        const bool directive = first != std::string_view::npos && line[first] == '#';
        // Only the first version line is swapped. It is not counted as the "next line" that takes
        // the precisions, hence the continue.
        if (!versionSeen && directive && line.substr(first).rfind("#version", 0) == 0) {
            out += "#version 300 es\n";
            versionSeen = true;
            continue;
        }
        if (!precisionPlaced) {
            // Text that doesn't open with a version line gets one put in front, as GLSL ES 3.00
            // needs it there.
            if (!versionSeen) out.insert(0, "#version 300 es\n");
            versionSeen = true;
            out += "precision highp float; precision highp int; precision highp sampler2D;";
            // A directive needs a line of its own.
            out += directive ? "\n" : " ";
            precisionPlaced = true;
        }
        out += line;
        out += '\n';
    }
    return out;
}

void ShaderSource::AddSearchPath(const fs::path& dir) {
    auto& p = SearchPaths();
    // Paths are compared as written, so "shaders" and "./shaders" count as two. A path added again
    // keeps its first place in the order.
    if (std::find(p.begin(), p.end(), dir) == p.end()) p.push_back(dir);
}

std::optional<fs::path> ShaderSource::Resolve(std::string_view fileName) {
    // The first folder holding the file wins, so a path added earlier overrides later ones and the
    // asset folder.
    for (const fs::path& dir : SearchPaths()) {
        fs::path p = dir / fileName;
        if (fs::exists(p)) return p;
    }
    fs::path p = Assets::Path("shaders") / fileName;
    if (fs::exists(p)) return p;
    return std::nullopt;
}

// Expects a fresh `out`: passes are added to what it holds, and it may be partly filled when the
// result is false. `error` is written on failure only.
bool ShaderSource::LoadGraphics(const fs::path& file, Graphics& out, std::string& error) {
    Expander ex;
    std::vector<Line> lines;
    if (!ex.Expand(file, lines, 0)) {
        error = ex.error;
        return false;
    }
    const std::string fileName = file.filename().string();

    struct PassLines {
        std::string name;
        PassState state;
        Line at{};
        std::vector<Line> shared, vertex, fragment;
        bool hasVertex = false, hasFragment = false;
    };
    std::vector<Line> global;
    std::vector<PassLines> passes;
    enum class Section { Shared, Vertex, Fragment } section = Section::Shared;

    // Picks the list the current line belongs to. It looks up the last pass on each call, because
    // adding to `passes` may move the elements and leave an older reference dangling.
    auto target = [&]() -> std::vector<Line>& {
        if (passes.empty()) {
            if (section == Section::Shared) return global;
            // Stages before any pass: the file is one pass named Forward.
            passes.push_back(PassLines{"Forward", {}, {}, {}, {}, {}, false, false});
        }
        PassLines& p = passes.back();
        if (section == Section::Vertex) return p.vertex;
        if (section == Section::Fragment) return p.fragment;
        return p.shared;
    };

    for (const Line& l : lines) {
        std::string word, rest;
        if (!ParsePragma(l.text, word, rest)) {
            target().push_back(l);
            continue;
        }
        auto bad = [&](const std::string& what) {
            error = Where(ex.files, l) + ": " + what;
            return false;
        };
        if (word == "pass") {
            if (rest.empty()) return bad("#pragma pass needs a name");
            for (const PassLines& p : passes)
                if (p.name == rest) return bad("pass '" + rest + "' appears twice");
            passes.push_back(PassLines{rest, {}, l, {}, {}, {}, false, false});
            // A new pass starts with its shared part; otherwise its first lines would go into the
            // stage the previous pass ended with.
            section = Section::Shared;
        } else if (word == "vertex" || word == "fragment") {
            section = word == "vertex" ? Section::Vertex : Section::Fragment;
            // Called for its side effect: with `section` already set to a stage, it creates the
            // Forward pass if there is none, so that passes.back() below is valid. Opening the
            // same stage again later adds to its lines.
            target();
            if (word == "vertex") passes.back().hasVertex = true;
            else passes.back().hasFragment = true;
        } else if (word == "queue") {
            if (rest == "transparent") out.transparentQueue = true;
            else if (rest == "geometry") out.transparentQueue = false;
            else return bad("unknown queue '" + rest + "' (geometry or transparent)");
        } else if (word == "cull" || word == "blend" || word == "zwrite" || word == "ztest") {
            if (passes.empty()) passes.push_back(PassLines{"Forward", {}, l, {}, {}, {}, false, false});
            PassState& s = passes.back().state;
            if (word == "cull") {
                if (rest == "back") s.cull = PassState::Cull::Back;
                else if (rest == "front") s.cull = PassState::Cull::Front;
                else if (rest == "off") s.cull = PassState::Cull::Off;
                else return bad("unknown cull mode '" + rest + "' (back, front or off)");
            } else if (word == "blend") {
                if (rest == "off") s.blend = PassState::Blend::Off;
                else if (rest == "alpha") s.blend = PassState::Blend::Alpha;
                else if (rest == "additive") s.blend = PassState::Blend::Additive;
                else if (rest == "premultiplied") s.blend = PassState::Blend::Premultiplied;
                else return bad("unknown blend mode '" + rest + "' (off, alpha, additive or premultiplied)");
            } else if (word == "zwrite") {
                if (rest == "on") s.zwrite = true;
                else if (rest == "off") s.zwrite = false;
                else return bad("zwrite is on or off, not '" + rest + "'");
            } else {
                if (rest == "less") s.ztest = PassState::ZTest::Less;
                else if (rest == "lequal") s.ztest = PassState::ZTest::LEqual;
                else if (rest == "always") s.ztest = PassState::ZTest::Always;
                else return bad("unknown ztest '" + rest + "' (less, lequal or always)");
            }
        } else {
            target().push_back(l);  // a pragma for the GLSL compiler
        }
    }
    if (passes.empty()) {
        error = fileName + ": no #pragma vertex / #pragma fragment sections";
        return false;
    }
    for (PassLines& p : passes) {
        if (!p.hasVertex || !p.hasFragment) {
            error = fileName + ": pass '" + p.name + "' needs both a #pragma vertex and a #pragma fragment section";
            return false;
        }
        ShaderPassSource sp;
        sp.name = p.name;
        sp.state = p.state;
        for (ShaderStage st : {ShaderStage::Vertex, ShaderStage::Fragment}) {
            ShaderStageSource& s = st == ShaderStage::Vertex ? sp.vertex : sp.fragment;
            s.stage = st;
            s.files = ex.files;
            AppendPreamble(s);
            Append(s, st == ShaderStage::Vertex ? "#define MEADOW_VERTEX 1" : "#define MEADOW_FRAGMENT 1", -1, 0);
            // The pass name becomes part of a macro name, so it should consist of identifier
            // characters.
            Append(s, "#define MEADOW_PASS_" + p.name + " 1", -1, 0);
            Append(s, global);
            Append(s, p.shared);
            Append(s, st == ShaderStage::Vertex ? p.vertex : p.fragment);
        }
        out.passes.push_back(std::move(sp));
    }
    return true;
}

// Expects a fresh `out`: kernel names already in it count as listed, and a program is built for
// each name it holds.
bool ShaderSource::LoadCompute(const fs::path& file, Compute& out, std::string& error) {
    Expander ex;
    std::vector<Line> lines;
    if (!ex.Expand(file, lines, 0)) {
        error = ex.error;
        return false;
    }
    std::vector<Line> body;
    std::vector<std::string> conditional;  // KERNEL_ names of the #ifdef blocks we are in
    struct Declared {
        std::string kernel;  // empty: applies to every kernel
        std::array<int, 3> size;
    };
    std::vector<Declared> declared;
    for (const Line& l : lines) {
        std::string word, rest;
        if (ParsePragma(l.text, word, rest) && word == "kernel") {
            if (rest.empty() || !(std::isalpha(static_cast<unsigned char>(rest[0])) || rest[0] == '_')) {
                error = Where(ex.files, l) + ": #pragma kernel needs a function name";
                return false;
            }
            if (std::find(out.kernels.begin(), out.kernels.end(), rest) != out.kernels.end()) {
                error = Where(ex.files, l) + ": kernel '" + rest + "' is listed twice";
                return false;
            }
            out.kernels.push_back(rest);
            // The kernel line is left out of the body. Messages stay right, because the remaining
            // lines carry their own numbers.
            continue;
        }
        std::istringstream s(l.text);
        std::string first, second;
        s >> first >> second;
        // Follows the nesting of conditionals just far enough to tell which kernel a local_size
        // line is for: "#ifdef KERNEL_Blur" pushes "Blur". Other conditionals push an empty name,
        // so that their #endif pops the right entry.
        if ((first == "#ifdef" || first == "#if") && second.rfind("KERNEL_", 0) == 0) conditional.push_back(second.substr(7));
        else if (first == "#ifdef" || first == "#ifndef" || first == "#if") conditional.emplace_back();
        else if (first == "#endif" && !conditional.empty()) conditional.pop_back();
        if (l.text.find("local_size_x") != std::string::npos) {
            // An axis that isn't named keeps 1, the GLSL default: "layout(local_size_x = 8,
            // local_size_y = 8) in;" gives 8, 8, 1.
            std::array<int, 3> size{1, 1, 1};
            const char* keys[3] = {"local_size_x", "local_size_y", "local_size_z"};
            for (int a = 0; a < 3; ++a) {
                std::size_t p = l.text.find(keys[a]);
                if (p == std::string::npos) continue;
                p = l.text.find('=', p);
                if (p == std::string::npos) continue;
                // atoi skips the space after the '=' and stops at the comma or parenthesis. It
                // reads literal numbers; a macro name there comes out as 0.
                size[static_cast<std::size_t>(a)] = std::atoi(l.text.c_str() + p + 1);
            }
            // The innermost enclosing kernel wins, as later entries overwrite earlier ones;
            // outside such blocks the owner stays empty.
            std::string owner;
            for (const std::string& c : conditional)
                if (!c.empty()) owner = c;
            declared.push_back({owner, size});
        }
        body.push_back(l);
    }
    if (out.kernels.empty()) {
        error = file.filename().string() + ": no #pragma kernel line";
        return false;
    }
    for (const std::string& k : out.kernels) {
        ShaderStageSource s;
        s.stage = ShaderStage::Compute;
        s.files = ex.files;
        AppendPreamble(s);
        // Has to precede the body, whose #ifdef KERNEL_ blocks test it.
        Append(s, "#define KERNEL_" + k + " 1", -1, 0);
        Append(s, body);
        // Comes after the body, because GLSL needs a function declared before it is called.
        Append(s, "void main() { " + k + "(); }", -1, 0);
        out.programs.push_back(std::move(s));
        std::array<int, 3> size{0, 0, 0};
        // The last match wins. With 8, 8, 1 outside any block and 16, 1, 1 later under
        // KERNEL_Blur, Blur gets 16, 1, 1 and the other kernels 8, 8, 1.
        for (const Declared& d : declared)
            if (d.kernel.empty() || d.kernel == k) size = d.size;
        out.declaredGroupSizes.push_back(size);
    }
    return true;
}

} // namespace meadow
