/*
 * Writes small shader and kernel files to a temporary folder on the search path, looks them up by
 * name and checks what comes back or what is logged. The first test runs on each backend and feeds
 * in broken files, whose messages must point at the line the author would have to edit. The second
 * reads one two-kernel file before and after a GL context exists and expects the same answers both
 * times.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/render/ComputeShader.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderSource.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {
namespace fs = std::filesystem;

// Shader files written for one test into a folder of their own on the search path.
class ShaderFolder {
public:
    ShaderFolder() {
        // The random number keeps test processes running side by side out of each other's files.
        _dir = fs::temp_directory_path() / ("meadow-shaders-" + std::to_string(std::random_device{}()));
        fs::create_directories(_dir);
        ShaderSource::AddSearchPath(_dir);
    }
    ~ShaderFolder() {
        // With an error code, a failed removal is reported in ec; the throwing form could end the
        // program from inside a destructor.
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // lookup reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(_dir / name) << text; }

private:
    fs::path _dir;
};

// A valid fragment stage, so that the only error in a file using it sits in the other lines. It is
// three lines long, which counts towards the positions expected below.
const char* kGoodFragment = "#pragma fragment\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

class ShaderGpu : public test::OnEachBackend {};

TEST_P(ShaderGpu, CompileErrorsNameTheFileAndLineTheyPointAt) {
    test::GlTestContext gl(160, 240, GetParam());
    ASSERT_TRUE(gl.ok()) << gl.why();
    test::TestWorld world;
    ShaderFolder folder;
    folder.Write("BadFragment.glsl",
                 "// line 1\n"
                 "uniform vec4 _Color;\n"
                 "#pragma vertex\n"
                 "void main() { gl_Position = vec4(0.0); }\n"
                 "#pragma fragment\n"
                 "out vec4 c;\n"
                 "void main() {\n"
                 "    c = _Color * undeclaredThing;\n"  // line 8
                 "}\n");
    folder.Write("BadPart.glsl",
                 "// shared helpers\n"
                 "float Helper(float x) {\n"
                 "    return x * ;\n"  // line 3
                 "}\n");
    folder.Write("IncludesBadPart.glsl", std::string("#include \"BadPart.glsl\"\n#pragma vertex\nvoid main() { gl_Position = vec4(Helper(1.0)); }\n") + kGoodFragment);
    folder.Write("BadSecondPass.glsl", std::string("#pragma pass Forward\n#pragma vertex\nvoid main() { gl_Position = vec4(0.0); }\n") +
                                           kGoodFragment +
                                           "#pragma pass ShadowCaster\n"
                                           "#pragma vertex\n"
                                           "void main() { gl_Position = vec3(0.0); }\n"  // line 9
                                           "#pragma fragment\nvoid main() {}\n");
    folder.Write("NoFragment.glsl", "#pragma vertex\nvoid main() { gl_Position = vec4(0.0); }\n");
    folder.Write("BadPragma.glsl", "#pragma vertex\n#pragma blend sometimes\nvoid main() {}\n");
    folder.Write("BadKernel.comp",
                 "#pragma kernel Main\n"
                 "layout(local_size_x = 64) in;\n"
                 "layout(std430) buffer _Data { float d[]; };\n"
                 "void Main() {\n"
                 "    d[gl_GlobalInvocationID.x] = missing;\n"  // line 5
                 "}\n");

    struct Case {
        const char* shader;
        bool compute;
        const char* where;
    };
    const Case cases[] = {
        {"BadFragment", false, "BadFragment.glsl:8"},
        {"IncludesBadPart", false, "BadPart.glsl:3"},
        {"BadSecondPass", false, "pass 'ShadowCaster' (vertex stage): BadSecondPass.glsl:9"},
        {"NoFragment", false, "NoFragment.glsl: pass 'Forward' needs both"},
        {"BadPragma", false, "BadPragma.glsl:2: unknown blend mode 'sometimes'"},
        {"BadKernel", true, "BadKernel.comp:5"},
        {"NotThere", false, "NotThere.glsl is not in the shader folders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        // Without compute a kernel stays source: nothing compiles it to fail.
        if (c.compute && GetParam() == RenderBackend::GLES) continue;
        // Messages from the case before would otherwise satisfy the checks below.
        world.log().Clear();
        if (c.compute) EXPECT_EQ(ComputeShader::Find(c.shader), nullptr);
        else EXPECT_EQ(Shader::Find(c.shader), nullptr);
        ASSERT_FALSE(world.log().diag().empty());
        EXPECT_TRUE(world.log().DiagContains(c.where)) << world.log().diag().front().text;
        EXPECT_TRUE(world.log().DiagContains(c.shader));
    }
    // A broken shader is reported once, not on every lookup.
    world.log().Clear();
    // The loop has already made the first, reported lookup, so this one must return null without
    // logging.
    EXPECT_EQ(Shader::Find("BadFragment"), nullptr);
    EXPECT_TRUE(world.log().diag().empty());
}

TEST(ComputeShader, KernelsAreFoundByNameWithTheThreadGroupSizeTheyDeclare) {
    ShaderFolder folder;
    // A compute shader has one local size, so the two layouts can only share a file if each kernel
    // is built with its own KERNEL_ macro defined.
    folder.Write("TwoKernels.comp",
                 "#pragma kernel Spread\n"
                 "#pragma kernel Gather\n"
                 "layout(std430) buffer _Data { float d[]; };\n"
                 "#ifdef KERNEL_Spread\n"
                 "layout(local_size_x = 32, local_size_y = 2) in;\n"
                 "#endif\n"
                 "#ifdef KERNEL_Gather\n"
                 "layout(local_size_x = 8, local_size_y = 8, local_size_z = 4) in;\n"
                 "#endif\n"
                 "void Spread() { d[gl_GlobalInvocationID.x] = 1.0; }\n"
                 "void Gather() { d[gl_GlobalInvocationID.x] = 2.0; }\n");
    auto check = [](const char* when) {
        SCOPED_TRACE(when);
        // Without this the second call could be handed the shader cached by the first, and the GL
        // path would go untested.
        ComputeShader::ClearCache();
        test::TestWorld world;
        auto cs = ComputeShader::Find("TwoKernels");
        // A failed ASSERT here leaves only the lambda, so the test itself carries on.
        ASSERT_TRUE(cs);
        ASSERT_EQ(cs->kernelCount(), 2);
        const int spread = cs->FindKernel("Spread"), gather = cs->FindKernel("Gather");
        EXPECT_EQ(spread, 0);
        EXPECT_EQ(gather, 1);
        std::uint32_t x = 0, y = 0, z = 0;
        cs->GetKernelThreadGroupSizes(spread, x, y, z);
        EXPECT_EQ(x, 32u);
        EXPECT_EQ(y, 2u);
        // Spread declares no local_size_z, and GLSL takes an undeclared size as 1.
        EXPECT_EQ(z, 1u);
        cs->GetKernelThreadGroupSizes(gather, x, y, z);
        EXPECT_EQ(x, 8u);
        EXPECT_EQ(y, 8u);
        EXPECT_EQ(z, 4u);
        EXPECT_EQ(cs->FindKernel("Main"), -1);
        EXPECT_TRUE(world.log().DiagContains("no kernel named 'Main'"));
    };
    check("without GL, as written in the file");
    // Created only now, since the first check has to run with no context.
    test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.why();
    check("with GL, as compiled");
}

MEADOW_ON_EACH_BACKEND(ShaderGpu);

} // namespace
} // namespace meadow
