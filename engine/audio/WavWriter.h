#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace meadow {

// Streams 16-bit PCM into a RIFF/WAVE file; the sizes in the header are filled in at Close.
// Every failure is kept as a message naming the file, and later writes do nothing.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, int sampleRate, int channels);
    void Write(const std::int16_t* interleaved, int frames);
    // True when every byte reached the file.
    bool Close();

    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }
    const std::string& path() const { return _path; }
    std::uint64_t framesWritten() const { return _frames; }

private:
    void Fail(const std::string& what);

    std::FILE* _file = nullptr;
    std::string _path;
    std::string _error;
    int _channels = 2;
    int _sampleRate = 48000;
    std::uint64_t _frames = 0;
};

}  // namespace meadow
