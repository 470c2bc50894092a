// Small readers for the kernel's and firmware's one-value text files (/sys, /proc). Internal to
// platform/system.
#pragma once

#include <filesystem>
#include <string>

namespace tarvolin::platform::system::detail {

/// The file's text with blanks, carriage returns and line feeds trimmed from both ends; empty when it
/// can't be read. Reads at most 64 KiB.
std::string ReadTrimmedFile(const std::filesystem::path& path);

/// `text` with blanks, carriage returns and line feeds trimmed from both ends.
std::string TrimLine(std::string text);

}  // namespace tarvolin::platform::system::detail
