// What the GL driver itself allocates on the heap for a frame, with nothing of the engine in
// the way: raw GL calls on the engine's headless context (on machines without a GPU, Mesa's
// software rasteriser). It is the floor under every drawn frame's allocation count:
//
//   EmptyFrame               a clear and a present, no draw
//   Draws/draws:N            N draws of a 300-vertex mesh, a uniform set before each
//   Instanced/instances:N    one instanced draw of N copies, each placed from a storage buffer
//   OneDraw/vertices:V       one draw of V vertices
//
// Each iteration is one frame and waits for the rasteriser; the counter is allocations a
// frame on the calling thread (the rasteriser's own threads left out).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/app/Platform.h"
#include "support/AllocCounter.h"

namespace meadow {
namespace {

constexpr int kMeshVertices = 300;
constexpr int kCopies = 100;

GLuint Compile(GLenum type, const char* source) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// A program, a mesh of kCopies x kMeshVertices vertices (each copy its own stretch) and a
// storage buffer of kCopies placements.
struct GlRig {
    std::unique_ptr<Platform> platform;
    GLuint program = 0, vao = 0, vertices = 0, indices = 0, placements = 0;
    GLint matrix = -1, instanced = -1;

    GlRig() {
        PlatformOptions o;
        o.headless = true;
        o.vsync = false;
        platform = Platform::Create(o);
        if (!platform || !platform->hasGL()) return;
        const char* vs =
            "#version 450\n"
            "layout(location = 0) in vec3 p;\n"
            "uniform mat4 m;\n"
            "uniform int useInstances;\n"
            "layout(std430, binding = 0) buffer Placements { mat4 placement[]; };\n"
            "void main() { gl_Position = (useInstances != 0 ? placement[gl_InstanceID] : m) * vec4(p, 1.0); }\n";
        const char* fs = "#version 450\nout vec4 o;\nvoid main() { o = vec4(1.0, 0.0, 0.0, 1.0); }\n";
        program = glCreateProgram();
        glAttachShader(program, Compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fs));
        glLinkProgram(program);
        matrix = glGetUniformLocation(program, "m");
        instanced = glGetUniformLocation(program, "useInstances");

        std::vector<float> v;
        std::vector<std::uint32_t> idx;
        for (int k = 0; k < kCopies; ++k)
            for (int i = 0; i < kMeshVertices; ++i) {
                // Small triangles spread over the view, so the rasteriser has a little to do.
                v.push_back(static_cast<float>(i % 17) / 17.f * 0.05f + static_cast<float>(k % 10) * 0.18f - 0.9f);
                v.push_back(static_cast<float>(i % 13) / 13.f * 0.05f + static_cast<float>(k / 10) * 0.18f - 0.9f);
                v.push_back(0.5f);
                idx.push_back(static_cast<std::uint32_t>(k * kMeshVertices + i));
            }
        std::vector<float> place(16 * kCopies, 0.f);
        for (int k = 0; k < kCopies; ++k)
            for (int d = 0; d < 4; ++d) place[static_cast<std::size_t>(k * 16 + d * 5)] = 1.f;
        glCreateBuffers(1, &vertices);
        glCreateBuffers(1, &indices);
        glCreateBuffers(1, &placements);
        glNamedBufferStorage(vertices, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), 0);
        glNamedBufferStorage(indices, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(), 0);
        glNamedBufferStorage(placements, static_cast<GLsizeiptr>(place.size() * sizeof(float)), place.data(), 0);
        glCreateVertexArrays(1, &vao);
        glVertexArrayVertexBuffer(vao, 0, vertices, 0, 3 * sizeof(float));
        glVertexArrayElementBuffer(vao, indices);
        glEnableVertexArrayAttrib(vao, 0);
        glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(vao, 0, 0);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, placements);
        glUseProgram(program);
        glBindVertexArray(vao);
    }
    ~GlRig() {
        if (!program) return;
        glDeleteVertexArrays(1, &vao);
        const GLuint buffers[] = {vertices, indices, placements};
        glDeleteBuffers(3, buffers);
        glDeleteProgram(program);
    }
    bool ok() const { return program != 0; }
};

template <class Draw>
void Frames(benchmark::State& state, Draw&& draw) {
    GlRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no GL 4.5 context");
        return;
    }
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw(rig);
        rig.platform->Present();
        glFinish();
    };
    for (int i = 0; i < 30; ++i) frame();  // shader variants compiled, buffers placed
    std::uint64_t allocs = 0, frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::ThreadAllocationCount();
        frame();
        allocs += bench::ThreadAllocationCount() - before;
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void EmptyFrame(benchmark::State& state) {
    Frames(state, [](GlRig&) {});
}
BENCHMARK(EmptyFrame)->Iterations(200)->Unit(benchmark::kMillisecond);

void Draws(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Frames(state, [n](GlRig& rig) {
        glUniform1i(rig.instanced, 0);
        for (int k = 0; k < n; ++k) {
            glUniformMatrix4fv(rig.matrix, 1, GL_FALSE, kIdentity);
            const auto offset = static_cast<std::uintptr_t>((k % kCopies) * kMeshVertices) * sizeof(std::uint32_t);
            glDrawElements(GL_TRIANGLES, kMeshVertices, GL_UNSIGNED_INT, reinterpret_cast<const void*>(offset));
        }
    });
}
BENCHMARK(Draws)->ArgName("draws")->Arg(1)->Arg(10)->Arg(100)->Iterations(200)->Unit(benchmark::kMillisecond);

void Instanced(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Frames(state, [n](GlRig& rig) {
        glUniform1i(rig.instanced, 1);
        glDrawElementsInstanced(GL_TRIANGLES, kMeshVertices, GL_UNSIGNED_INT, nullptr, n);
    });
}
BENCHMARK(Instanced)->ArgName("instances")->Arg(1)->Arg(10)->Arg(100)->Iterations(200)->Unit(benchmark::kMillisecond);

void OneDraw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Frames(state, [n](GlRig& rig) {
        glUniform1i(rig.instanced, 0);
        glUniformMatrix4fv(rig.matrix, 1, GL_FALSE, kIdentity);
        glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_INT, nullptr);
    });
}
BENCHMARK(OneDraw)->ArgName("vertices")->Arg(300)->Arg(3000)->Arg(30000)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace meadow

BENCHMARK_MAIN();
