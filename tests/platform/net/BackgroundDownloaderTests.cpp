/*
 * Runs downloads against a loopback server and checks that the destination file changes only when
 * a complete, successful answer has arrived. Each failing route is tried over a file holding
 * "old", which must survive, and only then does the good route replace it. The time out is driven
 * by a manual clock, so no real minute passes.
 */
#include "platform/net/BackgroundDownloader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/async/Clock.h"
#include "platform/net/HttpRequestException.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::platform::net {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sorted because directory iteration has no defined order, so the result can be compared with a
// fixed list.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BackgroundDownloaderTest, OnlyAWholeAnswerReplacesTheDestination) {
  // What the handlers use outlives the server, whose threads may still be in a handler when the test ends.
  testing::Gate silence;
  const std::string picture = testing::SampleData(300'000, 3);
  testing::LoopbackHttpServer server;
  auto& http = server.Server();
  http.Get("/ok", [&](const httplib::Request&, httplib::Response& r) { r.set_content(picture, "image/png"); });
  http.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
  http.Get("/huge", [](const httplib::Request&, httplib::Response& r) {
    // One byte over the limit, the smallest body that must be refused for its size.
    r.set_content(std::string(BackgroundDownloader::MaxSize + 1, 'x'), "image/png");
  });
  http.Get("/drop", [](const httplib::Request&, httplib::Response& r) {
    // Announces 100000 bytes, sends 6, then returns false to break off, so the client sees a body
    // cut short.
    r.set_content_provider(100'000, "image/png", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      sink.write("GIF89a", 6);
      return true;
    });
  });
  http.Get("/silent", [&](const httplib::Request&, httplib::Response& r) {
    silence.Wait();
    r.set_content("late", "image/png");
  });
  server.Start();
  auto clock = std::make_shared<async::ManualClock>();
  BackgroundDownloader downloader(clock);
  auto folder = testing::MakeScratchFolder("downloads");
  auto target = folder / "picture.png";
  testing::WriteFile(target, "old");

  for (const char* path : {"/missing", "/huge", "/drop"}) {
    auto download = downloader.DownloadAsync(server.BaseUrl() + path, target);
    download.Wait();
    EXPECT_TRUE(download.IsFaulted()) << path;
    EXPECT_EQ(testing::ReadFile(target), "old") << path;
    EXPECT_EQ(Names(folder), std::vector<std::string>{"picture.png"}) << path << ": no temporary file stays";
  }
  auto silent = downloader.DownloadAsync(server.BaseUrl() + "/silent", target);
  // The request must have reached the handler before the clock moves, so that the 60 seconds pass
  // while it waits for an answer.
  ASSERT_TRUE(silence.WaitForEntered(1));
  clock->Advance(60s);
  silent.Wait();
  // Opened only after the download has ended, so the late answer cannot complete it.
  silence.Open();
  EXPECT_TRUE(silent.IsFaulted()) << "60 seconds without an answer";
  EXPECT_EQ(testing::ReadFile(target), "old");

  downloader.DownloadAsync(server.BaseUrl() + "/ok", target).Get();
  EXPECT_EQ(testing::ReadFile(target), picture);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"picture.png"});
  EXPECT_TRUE(BackgroundDownloader::IsTemporaryName(".picture.png.part-0123456789abcdef"));
  EXPECT_FALSE(BackgroundDownloader::IsTemporaryName("picture.png"));
}

}  // namespace
}  // namespace tarvolin::platform::net
