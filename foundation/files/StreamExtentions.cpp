/*
 * Turns streams into UTF-8 strings and writes strings into streams. Reading gathers the stream's
 * bytes, disposes the stream even on failure, and lets DecodeText choose a decoder by the byte
 * order mark. Writing adds no mark and rewinds the stream afterwards so that it can be read from
 * the start.
 */
#include "foundation/files/StreamExtentions.h"

#include <vector>

#include "foundation/files/StringExtensions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Utf8.h"

namespace tarvolin::foundation::files {

namespace {

using platform::AppendUtf8;

std::string DecodeUtf8(const std::uint8_t* p, std::size_t n) {
  std::string out;
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t c = p[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte's high bits give the number of continuation bytes; 0 marks a stray
    // continuation or an impossible lead. E2 82 AC has two, and its payload bits build up as 0x2,
    // 0x82, 0x20AC.
    std::size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    std::uint32_t code = extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    bool valid = extra > 0;
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
        valid = false;
      else
        code = (code << 6) | (p[i + k] & 0x3F);
    }
    // The smallest code point that needs each length, indexed by the continuation count. C0 AF
    // decodes to 0x2F, below 0x80, and is rejected as overlong; surrogates and values above
    // 0x10FFFF are rejected too.
    static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (valid && (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
      valid = false;
    if (!valid) {
      AppendUtf8(out, 0xFFFD);
      // Skipping one byte lets the bytes after a broken lead be tried afresh: E2 82 41 gives two
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    out.append(reinterpret_cast<const char*>(p + i), extra + 1);
    i += extra + 1;
  }
  return out;
}

std::string DecodeUtf16(const std::uint8_t* p, std::size_t n, bool bigEndian) {
  std::string out;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    return bigEndian ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8);
  };
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
      std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each surrogate supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        // The extra step here, with the loop's own, passes over all four bytes.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u);
  }
  // An odd last byte is half a unit and becomes one U+FFFD.
  if (n % 2) AppendUtf8(out, 0xFFFD);
  return out;
}

std::string DecodeUtf32(const std::uint8_t* p, std::size_t n, bool bigEndian) {
  std::string out;
  for (std::size_t i = 0; i + 3 < n; i += 4) {
    std::uint32_t u = bigEndian ? (std::uint32_t(p[i]) << 24) | (p[i + 1] << 16) | (p[i + 2] << 8) | p[i + 3]
                                : p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (std::uint32_t(p[i + 3]) << 24);
    AppendUtf8(out, u);
  }
  if (n % 4) AppendUtf8(out, 0xFFFD);
  return out;
}

/// Disposes the stream when the reading is over, however it ends.
struct DisposeAtEnd {
  platform::io::Stream& stream;
  ~DisposeAtEnd() {
    try {
      stream.Dispose();
    } catch (...) {
      // The text has been read (or reading has failed); a failing close adds nothing for the reader.
    }
  }
};

}  // namespace

std::string StreamExtentions::DecodeText(const std::uint8_t* p, std::size_t n) {
  // UTF-32 must be tested before UTF-16, because its little-endian mark FF FE 00 00 begins with
  // the UTF-16 mark FF FE. The mark is left out of the text, and input without one is taken as
  // UTF-8.
  if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0)
    return DecodeUtf32(p + 4, n - 4, false);
  if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF)
    return DecodeUtf32(p + 4, n - 4, true);
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return DecodeUtf8(p + 3, n - 3);
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return DecodeUtf16(p + 2, n - 2, false);
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return DecodeUtf16(p + 2, n - 2, true);
  return DecodeUtf8(p, n);
}

void StreamExtentions::WriteString(platform::io::Stream& stream, const std::string& content) {
  stream.Write(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  // The stream must be able to seek; a compressing GZipStream would throw here, after the content
  // had been written.
  stream.Seek(0, platform::io::SeekOrigin::Begin);
  stream.SetPosition(0);
}

platform::async::Task<> StreamExtentions::WriteStringAsync(std::shared_ptr<platform::io::Stream> stream,
                                                           std::string content) {
  if (!stream) throw platform::ArgumentNullException("stream");
  // Awaited through a named task: GCC 12 may destroy temporaries of a co_await expression twice.
  auto writing = stream->WriteAsync(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  co_await writing.ConfigureAwait(false);
  stream->Seek(0, platform::io::SeekOrigin::Begin);
  stream->SetPosition(0);
}

std::string StreamExtentions::GetString(const std::shared_ptr<platform::io::Stream>& stream) {
  if (!stream) return {};
  DisposeAtEnd closer{*stream};
  auto bytes = stream->ReadToEnd();
  return DecodeText(bytes.data(), bytes.size());
}

platform::async::Task<std::string> StreamExtentions::GetStringAsync(
    std::shared_ptr<platform::io::Stream> stream) {
  if (!stream) co_return std::string();
  // Declared before the Seek so that the stream is disposed even if seeking throws.
  DisposeAtEnd closer{*stream};
  stream->Seek(0, platform::io::SeekOrigin::Begin);
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> chunk(81920);
  for (;;) {
    auto reading = stream->ReadAsync(chunk.data(), chunk.size());
    std::size_t n = co_await reading.ConfigureAwait(false);
    if (n == 0) break;
    // Decoding waits for the whole input because a character, or the mark itself, may be split
    // between two reads.
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
  }
  co_return DecodeText(bytes.data(), bytes.size());
}

platform::async::Task<std::shared_ptr<platform::io::Stream>> StreamExtentions::GetStream(
    std::string stringData) {
  return StringExtensions::ToStreamAsync(std::move(stringData));
}

}  // namespace tarvolin::foundation::files
