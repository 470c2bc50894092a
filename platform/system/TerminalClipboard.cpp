/*
 * Encodes a package's text as base64, wraps it in the clipboard sequence and passes the whole to
 * the writer in one call.
 */
#include "platform/system/TerminalClipboard.h"

namespace tarvolin::platform::system {

namespace {

std::string Base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes gives four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the unsigned casts, bytes above 127 could sign-extend and spoil the other bits.
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  // One or two bytes left over are padded with '=' to four characters: "M" gives "TQ==", "Ma"
  // gives "TWE=".
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

TerminalClipboard::TerminalClipboard(std::function<void(std::string_view)> write) : write_(std::move(write)) {}

void TerminalClipboard::SetContent(const DataPackage& content) {
  if (!content.HasText() || !write_) return;
  write_(EscapeSequence(content.GetText()));
}

std::string TerminalClipboard::EscapeSequence(std::string_view text) {
  return "\x1b]52;c;" + Base64(text) + "\x07";
}

}  // namespace tarvolin::platform::system
