/*
 * Writes float samples as little-endian 16-bit PCM behind a 44-byte header. The header is written
 * twice: open() puts down one with a zero length so that samples start after it, and the
 * destructor rewrites it once samples_ holds the total. In between, write() simply appends at the
 * file's end.
 */
#include "platform/audio/audio_sink.h"

#include "platform/audio/synth.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tall {

namespace {

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void put16(std::vector<unsigned char>& b, uint32_t v) {
  b.push_back(static_cast<unsigned char>(v & 0xff));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
void put32(std::vector<unsigned char>& b, uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}
void putTag(std::vector<unsigned char>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

}  // namespace

std::unique_ptr<WavFileSink> WavFileSink::open(const std::string& path, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = path + ": cannot write the sound file (" + std::strerror(errno) + ")";
    return nullptr;
  }
  std::unique_ptr<WavFileSink> sink(new WavFileSink(f));
  sink->writeHeader();
  return sink;
}

void WavFileSink::writeHeader() {
  // Two bytes a sample, capped so that adding 36 still fits in 32 bits. One second, 44100 samples,
  // gives 88200 data bytes and a RIFF size of 88236.
  const uint32_t dataBytes = static_cast<uint32_t>(std::min<int64_t>(samples_ * 2, 0xffffffffLL - 36));
  std::vector<unsigned char> h;
  putTag(h, "RIFF");
  put32(h, 36 + dataBytes);
  putTag(h, "WAVE");
  putTag(h, "fmt ");
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, 1);  // mono
  put32(h, kAudioSampleRate);
  // Bytes per second, then bytes per sample, then bits per sample.
  put32(h, kAudioSampleRate * 2);
  put16(h, 2);
  put16(h, 16);
  putTag(h, "data");
  put32(h, dataBytes);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h.data(), 1, h.size(), file_);
  // Back to the end, so that the next write() lands after the header and not over it.
  std::fseek(file_, 0, SEEK_END);
}

WavFileSink::~WavFileSink() {
  writeHeader();
  std::fclose(file_);
}

void WavFileSink::write(std::span<const float> samples) {
  unsigned char buffer[512];
  size_t used = 0;
  for (float s : samples) {
    const auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    buffer[used++] = static_cast<unsigned char>(static_cast<uint16_t>(v) & 0xff);
    buffer[used++] = static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8);
    // Samples take two bytes and the buffer's size is even, so it fills exactly and no sample is
    // split.
    if (used == sizeof buffer) {
      std::fwrite(buffer, 1, used, file_);
      used = 0;
    }
  }
  if (used) std::fwrite(buffer, 1, used, file_);
  samples_ += static_cast<int64_t>(samples.size());
}

}  // namespace tall
