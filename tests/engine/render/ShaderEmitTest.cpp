#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/ShaderSource.h"

namespace meadow {
namespace {

ShaderStageSource Stage(const std::string& body) {
    ShaderStageSource s;
    s.text = "#version 450 core\n#define MEADOW_GL 1\n\n#define MEADOW_VERTEX 1\n" + body;
    return s;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// GLSL ES 3.00 has no uniform initialisers: the emitted line keeps its place without one and
// the value comes back as numbers for the program to set. Lines without a value to cut stay
// as written.
TEST(ShaderEmit, UniformInitialisersBecomeDefaultsLineForLine) {
    struct Case {
        const char* line;
        const char* emitted;
        const char* name;  // null: no default
        std::vector<float> values;
    };
    const std::vector<Case> cases = {
        {"uniform float _Height = 1.5;", "uniform float _Height;", "_Height", {1.5f}},
        {"uniform int _Count = 4;  // per point", "uniform int _Count;  // per point", "_Count", {4.f}},
        {"  uniform vec4 _Color = vec4(0.52, 0.86, 0.28, 1.0);", "  uniform vec4 _Color;", "_Color", {0.52f, 0.86f, 0.28f, 1.f}},
        {"uniform vec4 _Tint = vec4(1.0);", "uniform vec4 _Tint;", "_Tint", {1.f}},
        {"uniform bool _Draw = true;", "uniform bool _Draw;", "_Draw", {1.f}},
        {"uniform float _Fall=-2e-1;", "uniform float _Fall;", "_Fall", {-0.2f}},
        {"uniform uint _Mask = 7u;", "uniform uint _Mask;", "_Mask", {7.f}},
        // A value that is not a constant list of numbers is cut but not set: the uniform
        // then starts at zero, as GLSL ES has it.
        {"uniform float _Odd = 2.0 * 3.0;", "uniform float _Odd;", nullptr, {}},
        {"uniform mat4 _LocalToWorld;", "uniform mat4 _LocalToWorld;", nullptr, {}},
        {"float x = 1.0;", "float x = 1.0;", nullptr, {}},
        {"uniform float _Flag; float y = 2.0;", "uniform float _Flag; float y = 2.0;", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ShaderStageSource s = Stage(std::string(c.line) + "\nvoid main() {}\n");
        std::vector<UniformDefault> defaults;
        const std::vector<std::string> es = Lines(s.Emit(ShaderLanguage::GlslEs300, &defaults));
        const std::vector<std::string> gl = Lines(s.Emit(ShaderLanguage::Glsl450));
        ASSERT_EQ(es.size(), gl.size()) << "line numbers hold in both dialects";
        EXPECT_EQ(gl[4], c.line) << "GLSL 4.50 keeps the initialiser";
        EXPECT_EQ(es[4], c.emitted);
        if (!c.name) {
            EXPECT_TRUE(defaults.empty());
            continue;
        }
        ASSERT_EQ(defaults.size(), 1u);
        EXPECT_EQ(defaults[0].name, c.name);
        ASSERT_EQ(defaults[0].values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(defaults[0].values[i], c.values[i]);
    }
}

// The engine's first lines swap dialect; the author's lines below them stay where they were.
TEST(ShaderEmit, TheEnginesLinesNameTheDialect) {
    const ShaderStageSource s = Stage("void main() {}\n");
    const std::vector<std::string> es = Lines(s.Emit(ShaderLanguage::GlslEs300));
    ASSERT_GE(es.size(), 5u);
    EXPECT_EQ(es[0], "#version 300 es");
    EXPECT_EQ(es[1], "#define MEADOW_GLES 1");
    EXPECT_NE(es[2].find("precision highp float;"), std::string::npos);
    EXPECT_NE(es[2].find("precision highp sampler2DShadow;"), std::string::npos);
    EXPECT_EQ(es[3], "#define MEADOW_VERTEX 1");
    EXPECT_EQ(es[4], "void main() {}");

    // A whole stage read on its own (the UI's) keeps its line numbers, unless a directive
    // follows the version line: the precisions then take a line of their own.
    struct Whole {
        std::string text;
        std::size_t lines;
    };
    for (const Whole& w : {Whole{"#version 450 core\nin vec2 a;\nvoid main() {}\n", 3},
                           Whole{"#version 450 core\n#define X 1\nvoid main() {}\n", 4}}) {
        SCOPED_TRACE(w.text);
        const std::vector<std::string> lines = Lines(ShaderSource::Translate(w.text, ShaderLanguage::GlslEs300));
        ASSERT_EQ(lines.size(), w.lines);
        EXPECT_EQ(lines[0], "#version 300 es");
        EXPECT_EQ(lines[1].rfind("precision highp float;", 0), 0u);
        EXPECT_EQ(lines.back(), "void main() {}");
        EXPECT_EQ(ShaderSource::Translate(w.text, ShaderLanguage::Glsl450), w.text);
    }
}

} // namespace
} // namespace meadow
