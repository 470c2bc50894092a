/*
 * Finds a picture's pixel size from its file's header and reports whether it opened, without
 * decoding any pixels. A new Source runs OnSourceChanged, which clears the size and normally posts
 * CheckSource to the thread's dispatcher; that resolves the source to a path, has ReadPictureSize
 * pick a parser and raises one of the two events. generation_ ties a queued check to the Source it
 * was made for.
 */
#include "platform/ui/Image.h"

#include <array>
#include <cstdint>
#include <fstream>

#include "platform/appmodel/Package.h"
#include "platform/async/Dispatcher.h"
#include "platform/core/FileUri.h"

namespace tarvolin::platform::ui {

namespace {

constexpr std::string_view PackageScheme = "ms-appx:///";

std::uint32_t BigEndian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

// Relies on the fixed start of a PNG: 8 signature bytes, a 4-byte chunk length, the type at offset
// 12, then width at 16 and height at 20.
std::optional<Size> PngSize(std::istream& in) {
  unsigned char header[24];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(std::begin(signature), std::end(signature), header)) return std::nullopt;
  if (std::string_view(reinterpret_cast<char*>(header + 12), 4) != "IHDR") return std::nullopt;
  auto width = BigEndian(header + 16, 4), height = BigEndian(header + 20, 4);
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return std::nullopt;
  return Size{static_cast<double>(width), static_cast<double>(height)};
}

std::optional<Size> GifSize(std::istream& in) {
  unsigned char header[10];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  std::string_view magic(reinterpret_cast<char*>(header), 6);
  if (magic != "GIF87a" && magic != "GIF89a") return std::nullopt;
  // GIF stores the low byte first: 0x40 0x01 is 0x40 | 0x100 = 320.
  unsigned width = header[6] | (header[7] << 8), height = header[8] | (header[9] << 8);
  if (width == 0 || height == 0) return std::nullopt;
  return Size{static_cast<double>(width), static_cast<double>(height)};
}

std::optional<Size> JpegSize(std::istream& in) {
  unsigned char marker[4];
  if (!in.read(reinterpret_cast<char*>(marker), 2) || marker[0] != 0xff || marker[1] != 0xd8) return std::nullopt;
  // Segments up to the frame header (SOF0-SOF15 but DHT, JPG and DAC), at most a few hundred.
  for (int segments = 0; segments < 512; ++segments) {
    int c = in.get();
    while (c == 0xff) c = in.get();  // fill bytes
    if (c == EOF) return std::nullopt;
    if (c == 0xd9 || c == 0xda) return std::nullopt;  // end of image or scan before any frame header
    if (c == 0x01 || (c >= 0xd0 && c <= 0xd7)) continue;  // markers without a length
    unsigned char length[2];
    if (!in.read(reinterpret_cast<char*>(length), 2)) return std::nullopt;
    std::uint32_t size = BigEndian(length, 2);
    // The length counts its own two bytes; a smaller value would make size - 2 below wrap around
    // to a huge skip.
    if (size < 2) return std::nullopt;
    if (c >= 0xc0 && c <= 0xcf && c != 0xc4 && c != 0xc8 && c != 0xcc) {
      // After a precision byte the frame header gives height before width. The 5 bytes read here
      // and the 2 of the length make the minimum of 7.
      unsigned char frame[5];
      if (size < 7 || !in.read(reinterpret_cast<char*>(frame), 5)) return std::nullopt;
      auto height = BigEndian(frame + 1, 2), width = BigEndian(frame + 3, 2);
      if (width == 0 || height == 0) return std::nullopt;
      return Size{static_cast<double>(width), static_cast<double>(height)};
    }
    if (!in.seekg(size - 2, std::ios::cur)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Size> ReadPictureSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // peek leaves the byte in the stream, so the chosen parser still reads its signature from the
  // start.
  int first = in.peek();
  if (first == 0x89) return PngSize(in);
  if (first == 'G') return GifSize(in);
  if (first == 0xff) return JpegSize(in);
  return std::nullopt;
}

const DependencyProperty* Image::SourceProperty() {
  static auto p = DependencyProperty::Register<std::string, Image>(
      "Source", std::string(), PropertyEffects::AffectsMeasure,
      [](DependencyObject& d, const DependencyPropertyChangedEventArgs&) { static_cast<Image&>(d).OnSourceChanged(); });
  return p;
}

std::string Image::LocalPathOf(const std::string& source) {
  if (source.starts_with(PackageScheme))
    return (appmodel::Package::Current()->InstalledLocation() / source.substr(PackageScheme.size())).string();
  if (source.starts_with("file:")) return PathOfFileUri(source);
  if (source.starts_with("/")) return source;
  return {};
}

void Image::OnSourceChanged() {
  // Outdates the checks still queued: after two quick changes the first check carries 1, finds 2
  // and returns without an event.
  unsigned generation = ++generation_;
  naturalSize_ = {};
  if (Source().empty()) return;
  auto dispatcher = async::Dispatcher::ForCurrentThread();
  std::weak_ptr<DependencyObject> weak = SharedFromThis();
  // Without a dispatcher or a live shared owner a posted check could not reach this image, so it
  // runs at once and the event is raised inside the property change.
  if (!dispatcher || weak.expired()) {
    CheckSource(generation);
    return;
  }
  dispatcher->Post([weak, generation] {
    if (auto self = std::static_pointer_cast<Image>(weak.lock())) self->CheckSource(generation);
  });
}

void Image::CheckSource(unsigned generation) {
  if (generation != generation_) return;
  auto source = Source();
  auto path = LocalPathOf(source);
  auto size = path.empty() ? std::nullopt : ReadPictureSize(path);
  if (size) {
    // Set before the event, so a handler of ImageOpened can already read NaturalSize.
    naturalSize_ = *size;
    RoutedEventArgs args(this);
    ImageOpened(SenderOf(this), args);
  } else {
    ExceptionRoutedEventArgs args(this);
    args.ErrorMessage = path.empty() ? "The image source is not a local file." : "The image file does not read.";
    ImageFailed(SenderOf(this), args);
  }
}

}  // namespace tarvolin::platform::ui
