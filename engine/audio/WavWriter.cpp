/*
 * Writes a 44-byte header with zero sizes, appends samples as they come, and goes back at Close to
 * write the real sizes. The order is Open, then Write as often as needed, then Close. The first
 * failure is latched in the error text, and from then on Write and the header update are skipped.
 */
#include "engine/audio/WavWriter.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace meadow {

namespace {
// Shifting puts the lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56
// 34 12.
void Put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Header(unsigned char* h, int sampleRate, int channels, std::uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // This size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples.
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, static_cast<std::uint16_t>(channels));
    Put32(h + 24, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: 48000 * 2 channels * 2 bytes = 192000.
    Put32(h + 28, static_cast<std::uint32_t>(sampleRate * channels * 2));
    Put16(h + 32, static_cast<std::uint16_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}
}  // namespace

// An error here can no longer be read, so call Close first to learn the result.
WavWriter::~WavWriter() {
    if (_file) Close();
}

void WavWriter::Fail(const std::string& what) {
    // Keeps the first message, as later failures often just follow from it.
    if (_error.empty()) _error = "cannot write " + _path + " (" + what + ")";
}

bool WavWriter::Open(const std::string& path, int sampleRate, int channels) {
    _path = path;
    _channels = channels;
    // An existing file at this path is emptied.
    _file = std::fopen(path.c_str(), "wb");
    if (!_file) {
        Fail(std::strerror(errno));
        return false;
    }
    unsigned char h[44];
    Header(h, sampleRate, channels, 0);
    if (std::fwrite(h, 1, sizeof h, _file) != sizeof h) Fail(std::strerror(errno));
    _sampleRate = sampleRate;
    return ok();
}

void WavWriter::Write(const std::int16_t* interleaved, int frames) {
    if (!_file || !ok() || frames <= 0) return;
    const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(_channels);
    // Little-endian on every machine this builds for; the header says so.
    if (std::fwrite(interleaved, sizeof(std::int16_t), n, _file) != n) Fail(std::strerror(errno));
    _frames += static_cast<std::uint64_t>(frames);
}

bool WavWriter::Close() {
    if (!_file) return ok();
    const std::uint64_t bytes = _frames * static_cast<std::uint64_t>(_channels) * 2u;
    // The header stores bytes + 36 in 32 bits. At 48 kHz stereo that is about 6.2 hours.
    if (bytes > std::numeric_limits<std::uint32_t>::max() - 36u) Fail("longer than a WAV file can hold");
    if (ok()) {
        unsigned char h[44];
        Header(h, _sampleRate, _channels, static_cast<std::uint32_t>(bytes));
        if (std::fseek(_file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, _file) != sizeof h)
            Fail(std::strerror(errno));
    }
    // Closing flushes buffered data, so a full disk may show up only here. The stream is gone even
    // on failure, hence the null below.
    if (std::fclose(_file) != 0) Fail(std::strerror(errno));
    _file = nullptr;
    return ok();
}

}  // namespace meadow
