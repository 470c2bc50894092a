// File URIs ("file:///home/a/b%20c.png"): the one place that turns local paths into them and back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvolin::platform {

/// "file://" and the absolute form of `path`, every byte but letters, digits and "/-._~" percent-encoded.
std::string ToFileUri(const std::filesystem::path& path);
/// The local path of a file URI ("file:///p" or "file://localhost/p"), empty for anything else.
std::string PathOfFileUri(std::string_view uri);

}  // namespace tarvolin::platform
