#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meadow {

enum class ShaderStage { Vertex, Fragment, Compute };

// The GLSL dialect a stage is handed to the driver in.
enum class ShaderLanguage { Glsl450, GlslEs300 };

// The value a uniform declaration starts with ("uniform vec4 _Color = vec4(1.0);"), for the
// dialects that cannot say it in the source: up to 16 numbers, a single one standing for all.
struct UniformDefault {
    std::string name;
    std::vector<float> values;
};

// Fixed-function state a pass asks for with `#pragma cull|blend|zwrite|ztest`.
struct PassState {
    enum class Cull { Back, Front, Off };
    enum class Blend { Off, Alpha, Additive, Premultiplied };
    enum class ZTest { Less, LEqual, Always };
    Cull cull = Cull::Back;
    Blend blend = Blend::Off;
    ZTest ztest = ZTest::LEqual;
    bool zwrite = true;
};

// The GLSL handed to the driver for one stage, with the file and line each generated line
// came from, so that compiler messages can name the author's file and line.
struct ShaderStageSource {
    // Every stage begins with the engine's preamble of this many lines (the version, the
    // dialect's define, the precisions), which Emit swaps line for line; text of one's own goes
    // after it.
    static constexpr int kPreambleLines = 3;

    ShaderStage stage = ShaderStage::Vertex;
    std::string text;
    struct Origin {
        int file = -1;  // index into `files`; -1 for lines the engine added
        int line = 0;
    };
    std::vector<Origin> lines;
    std::vector<std::string> files;  // file names as shown in messages

    // The text in a dialect, line for line the same as `text` so that `lines` and MapLog
    // hold for both. `text` is written in GLSL 4.50; for GLSL ES 3.00 the engine's first
    // lines change (version, MEADOW_GLES in place of MEADOW_GL, default precisions) and
    // uniform initialisers are cut and returned in `defaults` for the program to set.
    std::string Emit(ShaderLanguage language, std::vector<UniformDefault>* defaults = nullptr) const;

    // Rewrites the driver's "0:12(3): error: ..." lines as "Lit.glsl:7: error: ...".
    std::string MapLog(std::string_view log) const;
};

struct ShaderPassSource {
    std::string name;
    PassState state;
    ShaderStageSource vertex;
    ShaderStageSource fragment;
};

// Finds and reads shader files. A graphics shader (`Name.glsl`) holds passes:
//
//     ...declarations shared by every pass and stage...
//     #pragma pass Forward          (a file without passes is one pass named Forward)
//     #pragma cull back|front|off   #pragma blend off|alpha|additive|premultiplied
//     #pragma zwrite on|off         #pragma ztest less|lequal|always
//     ...declarations shared by this pass's stages...
//     #pragma vertex
//     ...
//     #pragma fragment
//     ...
//
// `#pragma queue geometry|transparent` anywhere sets the shader's draw order. A compute shader
// (`Name.comp`) lists its kernels with `#pragma kernel Main`; each kernel is a function of that
// name, compiled with KERNEL_<Name> defined and a main() that calls it. `#include "File.glsl"`
// works in both, relative to the including file first, then along the search paths; each file
// is included once per stage. Every stage starts with "#version 450 core" (a version line in a
// file is dropped), MEADOW_GL (MEADOW_GLES when emitted as GLSL ES 3.00), then MEADOW_VERTEX,
// MEADOW_FRAGMENT or KERNEL_<Name>, and MEADOW_PASS_<Name> in graphics passes. A graphics
// shader written to the common subset compiles as both dialects: the rest of the text is the
// same, apart from uniform initialisers, which the engine sets itself where GLSL ES lacks them.
class ShaderSource {
public:
    // Searched in the order added, before the asset folder's shaders/.
    static void AddSearchPath(const std::filesystem::path& dir);
    static std::optional<std::filesystem::path> Resolve(std::string_view fileName);

    struct Graphics {
        std::vector<ShaderPassSource> passes;
        bool transparentQueue = false;
    };
    // False with a message naming the file (and line) when it cannot be read or parsed.
    static bool LoadGraphics(const std::filesystem::path& file, Graphics& out, std::string& error);

    struct Compute {
        std::vector<std::string> kernels;
        std::vector<ShaderStageSource> programs;  // one per kernel
        // local_size_x/y/z as written in the file, for runs without GL; 0 when not found.
        std::vector<std::array<int, 3>> declaredGroupSizes;
    };
    static bool LoadCompute(const std::filesystem::path& file, Compute& out, std::string& error);

    // A whole stage written in GLSL 4.50 with its own version line (no includes, passes or
    // uniform initialisers), in a dialect: for GLSL ES 3.00 the version line changes and the
    // default precisions go in front of the next line, so line numbers stay true.
    static std::string Translate(std::string_view glsl450, ShaderLanguage language);
    // The dialect of the current backend.
    static ShaderLanguage CurrentLanguage();
};

} // namespace meadow
