/*
 * Downloads into memory first through a client made for each call, then writes the body beside the
 * destination and renames it into place. The temporary file is created only after a success
 * status, so failures before that leave nothing to clean up.
 */
#include "platform/net/BackgroundDownloader.h"

#include <fstream>
#include <random>

#include "platform/core/Exceptions.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequestException.h"

namespace tarvolin::platform::net {

namespace {

// For "pics/a.png" this gives "pics/.a.png.part-" and 16 hexadecimal digits, which with the
// terminating null fill the 17-byte suffix. Sharing the directory lets the rename replace the
// destination without copying, and the generator is per thread because its state can't be shared
// without a lock.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& destination) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
  return destination.parent_path() /
         ("." + destination.filename().string() + BackgroundDownloader::TemporarySuffix + suffix);
}

void WriteWhole(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw IOException("Can't create '" + path.string() + "'.");
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing brings errors from buffered data into the stream's state before the check; the
  // destructor would swallow them.
  out.flush();
  if (!out) throw IOException("Can't write '" + path.string() + "'.");
}

}  // namespace

bool BackgroundDownloader::IsTemporaryName(const std::string& fileName) {
  return !fileName.empty() && fileName[0] == '.' && fileName.find(TemporarySuffix) != std::string::npos;
}

async::Task<> BackgroundDownloader::DownloadAsync(std::string uri, std::filesystem::path destination,
                                                  async::CancellationToken token) {
  HttpClient client(clock_);
  client.SetTimeout(Timeout);
  client.SetMaxResponseContentBufferSize(MaxSize);
  auto getting = client.GetAsync(std::move(uri), token);
  auto response = co_await getting.ConfigureAwait(false);
  if (!response.IsSuccessStatusCode())
    throw HttpRequestException("The server answered " + std::to_string(response.StatusCode()) + ".",
                               response.StatusCode());
  auto temporary = TemporaryPathFor(destination);
  try {
    WriteWhole(temporary, response.Content());
    std::filesystem::rename(temporary, destination);
  } catch (...) {
    // The error_code overload keeps a failed removal from replacing the exception that is
    // rethrown.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

}  // namespace tarvolin::platform::net
