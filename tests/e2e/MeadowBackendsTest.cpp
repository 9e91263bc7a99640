// The assembled game drawn on both backends: the gl renderer (compute-built grass) and the
// gles renderer (instanced grass built in the vertex shader) show the same meadow.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Screenshot.h"
#include "scenes/meadow/MeadowParts.h"
#include "scenes/meadow/MeadowScene.h"
#include "scenes/tuning/MeadowTuning.h"
#include "src/herd/Sheep.h"
#include "src/herd/SheepManager.h"
#include "src/player/Joystick.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/InputDriver.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

using Pixel = test::GlTestContext::Pixel;

// Calls that OpenGL ES 3.0 (and so WebGL 2) does not have, though Mesa's ES 3.2 context
// would answer them: while watched, each is counted and dropped instead of reaching the
// driver. libepoxy calls through one pointer per entry point, which the watch swaps.
namespace beyond {
int g_calls = 0;
std::string g_first;
void Note(const char* name) {
    if (g_calls++ == 0) g_first = name;
}
void EPOXY_CALLSPEC DispatchCompute(GLuint, GLuint, GLuint) { Note("glDispatchCompute"); }
void EPOXY_CALLSPEC MemoryBarrier(GLbitfield) { Note("glMemoryBarrier"); }
void EPOXY_CALLSPEC DrawArraysIndirect(GLenum, const void*) { Note("glDrawArraysIndirect"); }
void EPOXY_CALLSPEC GetProgramInterfaceiv(GLuint, GLenum, GLenum, GLint*) { Note("glGetProgramInterfaceiv"); }
void EPOXY_CALLSPEC ShaderStorageBlockBinding(GLuint, GLuint, GLuint) { Note("glShaderStorageBlockBinding"); }
void EPOXY_CALLSPEC ClearBufferData(GLenum, GLenum, GLenum, GLenum, const void*) { Note("glClearBufferData"); }
void EPOXY_CALLSPEC ProgramUniform1i(GLuint, GLint, GLint) { Note("glProgramUniform1i"); }
void EPOXY_CALLSPEC ProgramUniformMatrix4fv(GLuint, GLint, GLsizei, GLboolean, const GLfloat*) {
    Note("glProgramUniformMatrix4fv");
}
void EPOXY_CALLSPEC CreateBuffers(GLsizei, GLuint*) { Note("glCreateBuffers"); }
void EPOXY_CALLSPEC NamedBufferSubData(GLuint, GLintptr, GLsizeiptr, const void*) { Note("glNamedBufferSubData"); }
void EPOXY_CALLSPEC BindTextureUnit(GLuint, GLuint) { Note("glBindTextureUnit"); }

struct Watch {
    PFNGLDISPATCHCOMPUTEPROC dispatch = epoxy_glDispatchCompute;
    PFNGLMEMORYBARRIERPROC barrier = epoxy_glMemoryBarrier;
    PFNGLDRAWARRAYSINDIRECTPROC indirect = epoxy_glDrawArraysIndirect;
    PFNGLGETPROGRAMINTERFACEIVPROC iface = epoxy_glGetProgramInterfaceiv;
    PFNGLSHADERSTORAGEBLOCKBINDINGPROC storage = epoxy_glShaderStorageBlockBinding;
    PFNGLCLEARBUFFERDATAPROC clear = epoxy_glClearBufferData;
    PFNGLPROGRAMUNIFORM1IPROC uniform = epoxy_glProgramUniform1i;
    PFNGLPROGRAMUNIFORMMATRIX4FVPROC matrix = epoxy_glProgramUniformMatrix4fv;
    PFNGLCREATEBUFFERSPROC create = epoxy_glCreateBuffers;
    PFNGLNAMEDBUFFERSUBDATAPROC named = epoxy_glNamedBufferSubData;
    PFNGLBINDTEXTUREUNITPROC unit = epoxy_glBindTextureUnit;
    Watch() {
        g_calls = 0;
        g_first.clear();
        epoxy_glDispatchCompute = &DispatchCompute;
        epoxy_glMemoryBarrier = &MemoryBarrier;
        epoxy_glDrawArraysIndirect = &DrawArraysIndirect;
        epoxy_glGetProgramInterfaceiv = &GetProgramInterfaceiv;
        epoxy_glShaderStorageBlockBinding = &ShaderStorageBlockBinding;
        epoxy_glClearBufferData = &ClearBufferData;
        epoxy_glProgramUniform1i = &ProgramUniform1i;
        epoxy_glProgramUniformMatrix4fv = &ProgramUniformMatrix4fv;
        epoxy_glCreateBuffers = &CreateBuffers;
        epoxy_glNamedBufferSubData = &NamedBufferSubData;
        epoxy_glBindTextureUnit = &BindTextureUnit;
    }
    ~Watch() {
        epoxy_glDispatchCompute = dispatch;
        epoxy_glMemoryBarrier = barrier;
        epoxy_glDrawArraysIndirect = indirect;
        epoxy_glGetProgramInterfaceiv = iface;
        epoxy_glShaderStorageBlockBinding = storage;
        epoxy_glClearBufferData = clear;
        epoxy_glProgramUniform1i = uniform;
        epoxy_glProgramUniformMatrix4fv = matrix;
        epoxy_glCreateBuffers = create;
        epoxy_glNamedBufferSubData = named;
        epoxy_glBindTextureUnit = unit;
    }
};
}  // namespace beyond

bool GrassGreen(const Pixel& p) { return p.g > p.r + 12 && p.g > p.b + 12; }

// One backend's picture of the meadow a second after the title was tapped away, with the
// places the herd and the buildings stand at on screen.
struct MeadowPicture {
    std::vector<Pixel> pixels;
    int beyondEs3 = 0;  // calls the gles backend made that OpenGL ES 3.0 lacks
    std::string firstBeyond;
    int width = 0, height = 0;
    std::vector<Vec3> herd;       // screen points of the sheep's bodies
    std::vector<Vec3> buildings;  // screen points of the buildings' fronts
    std::string why;              // set when there is no picture

    double GreenShare() const {
        int green = 0;
        for (const Pixel& p : pixels) green += GrassGreen(p);
        return pixels.empty() ? 0.0 : static_cast<double>(green) / static_cast<double>(pixels.size());
    }
    // The share of a 9 by 9 patch around a screen point that is not grass.
    double NotGrassAround(Vec3 s) const {
        int n = 0, other = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = static_cast<int>(s.x) + dx, y = static_cast<int>(s.y) + dy;
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                ++n;
                other += !GrassGreen(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]);
            }
        return n ? static_cast<double>(other) / n : 0.0;
    }
};

MeadowPicture Draw(RenderBackend backend) {
    MeadowPicture out;
    test::GlTestContext gl(540, 960, backend);
    if (!gl.ok()) {
        out.why = gl.why();
        return out;
    }
    // The gles run is watched for calls beyond OpenGL ES 3.0 from the first shader it builds.
    std::optional<beyond::Watch> watch;
    if (backend == RenderBackend::GLES) watch.emplace();
    test::TestWorld w;
    test::InputDriver input{w};
    Joystick::moveVector = {};
    BuildMeadowScene(w.scene(), MeadowTuning{});
    w.Advance(1.0);
    input.Tap({270.f, 300.f});
    w.Advance(1.0);
    if (const char* dir = std::getenv("MEADOW_SHOT_DIR"))
        Screenshot::Capture((std::filesystem::path(dir) / (std::string("meadow_") + GraphicsDevice::BackendName(backend) + ".png")).string());
    out.width = gl.width();
    out.height = gl.height();
    out.pixels = gl.ReadAll();
    out.beyondEs3 = beyond::g_calls;
    out.firstBeyond = beyond::g_first;
    const Camera* camera = Camera::main();
    const auto* manager = w.scene().FindFirstObjectOfType<SheepManager>();
    if (!camera || !manager) {
        out.why = "the meadow has no main camera or herd";
        return out;
    }
    for (const Ref<Sheep>& s : manager->sheep())
        if (s && s->gameObject().activeInHierarchy())
            out.herd.push_back(camera->WorldToScreenPoint(s->transform().position() + Vec3(0.f, 0.45f, 0.f)));
    for (const char* name : {"House", "Sheep Store", "Shaving Machine", "Sheep Sucker", "Wool Store"})
        if (const GameObject* b = w.scene().Find(name))
            out.buildings.push_back(camera->WorldToScreenPoint(b->transform().position() + Vec3(0.f, 1.f, -1.f)));
    Joystick::moveVector = {};
    return out;
}

TEST(MeadowBackendsTest, BothBackendsDrawTheSameMeadowHerdAndBuildings) {
    const MeadowPicture gl = Draw(RenderBackend::GL);
    ASSERT_TRUE(gl.why.empty()) << gl.why;
    const MeadowPicture es = Draw(RenderBackend::GLES);
    ASSERT_TRUE(es.why.empty()) << es.why;
    EXPECT_EQ(es.beyondEs3, 0) << "the gles backend called " << es.firstBeyond << ", which OpenGL ES 3.0 lacks";
    ASSERT_EQ(gl.pixels.size(), es.pixels.size());

    // The meadow fills most of the view on both, in the same share.
    EXPECT_GT(gl.GreenShare(), 0.4);
    EXPECT_NEAR(es.GreenShare(), gl.GreenShare(), 0.01);

    // The same herd stands in the same places, and something not grass is drawn there.
    ASSERT_FALSE(gl.herd.empty());
    ASSERT_EQ(es.herd.size(), gl.herd.size());
    for (std::size_t i = 0; i < gl.herd.size(); ++i) {
        SCOPED_TRACE("sheep " + std::to_string(i));
        EXPECT_NEAR(es.herd[i].x, gl.herd[i].x, 0.5f);
        EXPECT_NEAR(es.herd[i].y, gl.herd[i].y, 0.5f);
        EXPECT_GT(gl.NotGrassAround(gl.herd[i]), 0.5);
        EXPECT_GT(es.NotGrassAround(es.herd[i]), 0.5);
    }
    ASSERT_EQ(gl.buildings.size(), 5u);
    ASSERT_EQ(es.buildings.size(), 5u);
    for (std::size_t i = 0; i < gl.buildings.size(); ++i) {
        SCOPED_TRACE("building " + std::to_string(i));
        EXPECT_GT(gl.NotGrassAround(gl.buildings[i]), 0.8);
        EXPECT_GT(es.NotGrassAround(es.buildings[i]), 0.8);
    }

    // Pixel for pixel, all but a sliver agree.
    int differing = 0;
    for (std::size_t i = 0; i < gl.pixels.size(); ++i) {
        const Pixel& a = gl.pixels[i];
        const Pixel& b = es.pixels[i];
        differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
    }
    EXPECT_LT(differing, static_cast<int>(gl.pixels.size() / 100)) << differing << " pixels differ";
}

} // namespace
} // namespace meadow
