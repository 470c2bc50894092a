/*
 * Runs the logger against a real folder and a loopback HTTP server, from writing an error to its
 * removal after delivery. A test writes records, starts delivery and waits for its end, then
 * compares the file names left in the Exceptions folder with the requests the server's handler
 * collected. The handler runs on the server's thread, so `mutex` guards the collected parts and
 * the queued answers. Settings and hooks are put in place before MakeLogger, which starts the
 * server and hands the settings to the logger.
 */
#include "foundation/logging/Logger.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <atomic>
#include <filesystem>
#include <set>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "platform/core/Base64.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileSystemFaults.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::foundation::logging {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Part {
  std::string requestId;
  Bytes bytes;
  bool completed;
};

// Picks the three fields out of the SOAP envelope, matching element names without a namespace
// prefix. pugixml answers an absent node with an empty text, so a body of another shape gives an
// empty requestId and completed == false.
Part ParsePart(const std::string& body) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(body.c_str()));
  auto operation = document.child("Envelope").child("Body").child("SaveExceptionPart");
  return {operation.child_value("requestId"), platform::Base64::Decode(operation.child_value("errorPart")),
          std::string(operation.child_value("completed")) == "true"};
}

/// A record of exactly `size` bytes (at least 11 with a long stack trace).
LoggedError RecordOfSize(std::size_t size, char fill = 'x') {
  LoggedError error;
  error.ProductName = "A";
  error.Version = "1";
  // Around the trace stand 8 fixed bytes: presence, three for each one-letter string and the flag
  // of the trace. What is left is split between the text and its length, which takes seven bits a
  // byte: for size 40000, 39992 bytes remain, 3 go to the length and 39989 to the text.
  const std::size_t lengthBytes = size - 8 >= 16384 + 3 ? 3 : (size - 8 >= 128 + 2 ? 2 : 1);
  error.StackTrace = std::string(size - 8 - lengthBytes, fill);
  return error;
}

/// The stored bytes of RecordOfSize(size).
Bytes RecordBytes(std::size_t size) {
  const auto error = RecordOfSize(size);
  std::string bytes = "\x01\x01\x01" + *error.ProductName + "\x01\x01" + *error.Version + "\x01";
  std::size_t length = error.StackTrace->size();
  // Seven bits a byte, lowest first, with the high bit set while more follow: a text of 990 bytes
  // gives 0xDE 0x07. The do loop makes a length of 0 still write one byte.
  do {
    bytes.push_back(static_cast<char>((length & 0x7F) | (length > 0x7F ? 0x80 : 0)));
    length >>= 7;
  } while (length);
  bytes += *error.StackTrace;
  return Bytes(bytes.begin(), bytes.end());
}

class LoggerTests : public ::testing::Test {
 protected:
  LoggerTests() {
    platform::storage::ApplicationData::CloseAll();
    settings.Address = server.BaseUrl();
    settings.ServiceNamespace = "http://logging.test/";
    server.Server().Post(LoggingServiceSettings::ServicePath, [this](const httplib::Request& request, httplib::Response& response) {
      std::size_t count = 0;
      {
        // Recording the part and choosing its answer happen under one lock, so queued answers are
        // used up in the order of the recorded parts. statusFor is called with the lock held and
        // must not call Parts(), which takes the same non-recursive mutex.
        std::lock_guard lock(mutex);
        parts.push_back(ParsePart(request.body));
        count = parts.size();
        if (statusFor) {
          response.status = statusFor(parts.back());
        } else {
          response.status = statuses.empty() ? 200 : statuses.front();
          if (!statuses.empty()) statuses.erase(statuses.begin());
        }
      }
      // Runs after the lock is released, because a test may hold the request here and call Parts()
      // meanwhile.
      if (beforeAnswer) beforeAnswer(count);
    });
  }
  ~LoggerTests() override { platform::storage::ApplicationData::CloseAll(); }

  std::shared_ptr<Logger> MakeLogger() {
    server.Start();
    return std::make_shared<Logger>(std::make_shared<files::FileSystemProvider>(), settings);
  }
  fs::path ExceptionsFolder() const {
    return fs::path(platform::storage::ApplicationData::Current()->LocalFolder()->Path()) / "Exceptions";
  }
  std::set<std::string> StoredNames() const {
    std::set<std::string> names;
    std::error_code ignored;
    // With the error_code form a folder that does not exist gives an end iterator, hence an empty
    // set instead of an exception.
    for (const auto& entry : fs::directory_iterator(ExceptionsFolder(), ignored)) names.insert(entry.path().filename().string());
    return names;
  }
  void DeliverAndWait(Logger& logger) {
    // The first Get can return while records are still on their way, as the gate test shows; the
    // second waits for the chain to finish.
    logger.BeginSendLoggedErrors().Get();
    logger.WhenDeliveryEnds().Get();
  }
  std::vector<Part> Parts() {
    std::lock_guard lock(mutex);
    return parts;
  }

  testing::LoopbackHttpServer server;
  LoggingServiceSettings settings;
  std::mutex mutex;
  std::vector<Part> parts;
  std::vector<int> statuses;  // answers to give, in order; 200 once used up
  std::function<void(std::size_t)> beforeAnswer;  // runs with the number of the request; set before Start
  std::function<int(const Part&)> statusFor;      // when set, answers each part (instead of `statuses`)
};

TEST_F(LoggerTests, EveryRecordGetsItsOwnFileNamedByItsId) {
  auto logger = MakeLogger();
  LoggedError error;
  error.ProductName = "A";
  error.Version = "1";
  const auto first = logger->WriteErrorIntoLog(error).Get();
  const auto second = logger->WriteErrorIntoLog(LoggedError("trace")).Get();

  EXPECT_NE(first, second);
  EXPECT_EQ(StoredNames(), (std::set<std::string>{first.ToString(), second.ToString()}));
  // The length 8 is spelled out because the last byte is zero and would otherwise end the text.
  // The literal is split so that A and 1 are not read as further hex digits of the escape before
  // them.
  EXPECT_EQ(testing::ReadFile(ExceptionsFolder() / first.ToString()), std::string("\x01\x01\x01" "A\x01\x01" "1\x00", 8));
}

TEST_F(LoggerTests, NothingStoredMeansNothingSent) {
  auto logger = MakeLogger();
  DeliverAndWait(*logger);
  std::error_code ignored;
  fs::remove_all(ExceptionsFolder(), ignored);
  auto later = MakeLogger();
  DeliverAndWait(*later);
  EXPECT_TRUE(Parts().empty());
  EXPECT_FALSE(later->IsDelivering());
}

TEST_F(LoggerTests, DeliversEachRecordInPartsAndRemovesItAfterItsLastPart) {
  auto logger = MakeLogger();
  const auto big = logger->WriteErrorIntoLog(RecordOfSize(40000)).Get();
  const auto small = logger->WriteErrorIntoLog(LoggedError("small")).Get();
  ASSERT_EQ(fs::file_size(ExceptionsFolder() / big.ToString()), 40000u);

  DeliverAndWait(*logger);

  const auto sent = Parts();
  ASSERT_EQ(sent.size(), 4u);
  // Records go out one after another, each whole before the next; which goes first is the folder's order.
  const std::size_t bigStart = sent[0].bytes.size() == 16384 ? 0 : 1;
  // 40000 bytes make 16384 + 16384 + 7232, so the big record fills three requests in a row and the
  // small one takes the fourth.
  const std::vector<std::size_t> bigSizes = {sent[bigStart].bytes.size(), sent[bigStart + 1].bytes.size(),
                                             sent[bigStart + 2].bytes.size()};
  EXPECT_EQ(bigSizes, (std::vector<std::size_t>{16384, 16384, 7232}));
  EXPECT_EQ(sent[bigStart].requestId, sent[bigStart + 2].requestId);
  EXPECT_FALSE(sent[bigStart + 1].completed);
  EXPECT_TRUE(sent[bigStart + 2].completed);
  EXPECT_NE(sent[bigStart == 0 ? 3 : 0].requestId, sent[bigStart].requestId);
  EXPECT_TRUE(StoredNames().empty());
  (void)small;
}

TEST_F(LoggerTests, AFailedPartStopsTheChainAndTheNextAttemptStartsOver) {
  auto logger = MakeLogger();
  const auto id = logger->WriteErrorIntoLog(RecordOfSize(40000)).Get();
  {
    std::lock_guard lock(mutex);
    // The first part is accepted and the second fails, so the third is not sent and the round ends
    // after two requests. The queue is then empty and the next round gets 200 throughout.
    statuses = {200, 503};
  }

  DeliverAndWait(*logger);
  ASSERT_EQ(Parts().size(), 2u);
  EXPECT_EQ(StoredNames(), (std::set<std::string>{id.ToString()}));

  DeliverAndWait(*logger);
  const auto sent = Parts();
  ASSERT_EQ(sent.size(), 5u);
  // The new attempt has its own request id but begins again with the record's first bytes: two
  // requests of the failed round plus three new ones make five.
  EXPECT_NE(sent[2].requestId, sent[0].requestId);
  Bytes joined;
  for (std::size_t i = 2; i < 5; ++i) joined.insert(joined.end(), sent[i].bytes.begin(), sent[i].bytes.end());
  EXPECT_EQ(joined.size(), 40000u);
  EXPECT_EQ(sent[2].bytes, sent[0].bytes);
  EXPECT_TRUE(StoredNames().empty());
}

TEST_F(LoggerTests, FilesThatAreNotRecordsArePassedOverAndLeftAlone) {
  auto logger = MakeLogger();
  const auto id = logger->WriteErrorIntoLog(LoggedError("real")).Get();
  // One name is no id at all; the other is a valid id over broken content, which announces a
  // string of 5 bytes and holds 2.
  const std::string strangers[] = {"notes.txt", platform::Guid::NewGuid().ToString()};
  testing::WriteFile(ExceptionsFolder() / strangers[0], "hello");
  testing::WriteFile(ExceptionsFolder() / strangers[1], std::string("\x01\x01\x05" "ab", 5));  // truncated

  DeliverAndWait(*logger);

  const auto sent = Parts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(StoredNames(), (std::set<std::string>{strangers[0], strangers[1]}));
  (void)id;
}

TEST_F(LoggerTests, OnlyOneChainRunsAndItPicksUpRecordsWrittenMeanwhile) {
  testing::Gate gate;
  // Holds just the first request. The hook is set before MakeLogger because that starts the server
  // whose thread calls it.
  beforeAnswer = [&](std::size_t request) {
    if (request == 1) gate.Wait();
  };
  auto logger = MakeLogger();
  logger->WriteErrorIntoLog(LoggedError("first")).Get();

  logger->BeginSendLoggedErrors().Get();
  // From here the chain is known to be inside its first request, so what is written and started
  // next falls in the middle of a running delivery.
  ASSERT_TRUE(gate.WaitForEntered(1));
  EXPECT_TRUE(logger->IsDelivering());
  logger->WriteErrorIntoLog(LoggedError("second")).Get();
  logger->BeginSendLoggedErrors().Get();  // joins the running chain instead of starting another
  logger->BeginSendLoggedErrors().Get();
  EXPECT_EQ(Parts().size(), 1u);
  gate.Open();
  logger->WhenDeliveryEnds().Get();

  EXPECT_EQ(Parts().size(), 2u);
  EXPECT_NE(Parts()[0].requestId, Parts()[1].requestId);
  EXPECT_TRUE(StoredNames().empty());
  EXPECT_FALSE(logger->IsDelivering());
}

TEST_F(LoggerTests, WithDeliveryOffRecordsStayOnDisk) {
  settings.Address.clear();
  auto logger = MakeLogger();
  const auto id = logger->WriteErrorIntoLog(LoggedError("kept")).Get();
  DeliverAndWait(*logger);
  EXPECT_TRUE(Parts().empty());
  EXPECT_EQ(StoredNames(), (std::set<std::string>{id.ToString()}));
}

TEST_F(LoggerTests, ARecordRefusedForGoodIsSetAsideAndTheChainGoesOn) {
  // The service answers `status` to every part of the record holding the marker, 200 to the others.
  struct Case {
    const char* name;
    int status;
    bool setAside;
  };
  const Case cases[] = {{"too large", 413, true}, {"bad request", 400, true},
                        {"try later", 429, false}, {"unavailable", 503, false}, {"server error", 500, false}};
  // The texts are short, so a record fits in one part and one marked request stands for one
  // attempt.
  const auto marked = [](const Part& part) {
    return std::string(part.bytes.begin(), part.bytes.end()).find("marker") != std::string::npos;
  };
  std::atomic<int> status = 200;  // the server's thread reads it
  statusFor = [&](const Part& part) { return marked(part) ? status.load() : 200; };
  auto logger = MakeLogger();
  for (const auto& [name, answer, setAside] : cases) {
    SCOPED_TRACE(name);
    logger->ClearLogs().Get();
    {
      std::lock_guard lock(mutex);
      parts.clear();
    }
    status = answer;
    const auto refused = logger->WriteErrorIntoLog(LoggedError("marker")).Get();
    const auto first = logger->WriteErrorIntoLog(LoggedError("later one")).Get();
    const auto second = logger->WriteErrorIntoLog(LoggedError("later two")).Get();

    DeliverAndWait(*logger);

    std::set<std::string> requestIds;
    std::size_t markedRequests = 0;
    for (const auto& part : Parts()) {
      if (!marked(part)) continue;
      ++markedRequests;
      requestIds.insert(part.requestId);
    }
    if (setAside) {
      // Tried three times, each a fresh delivery, then kept aside; the records after it went out.
      EXPECT_EQ(markedRequests, 3u);
      EXPECT_EQ(requestIds.size(), 3u);
      EXPECT_EQ(StoredNames(), (std::set<std::string>{refused.ToString() + ".refused"}));
      DeliverAndWait(*logger);
      // Three tries of the marked record and one request for each of the other two make 5, and the
      // second delivery adds none.
      EXPECT_EQ(Parts().size(), 5u);  // never sent again
    } else {
      // A passing trouble (or a first server error) is no refusal; the record waits under its own name.
      EXPECT_EQ(markedRequests, 1u);
      // Other names may remain as well, such as the count of failed rounds kept beside a record
      // answered with 500, so this looks for the one name instead of comparing the whole set.
      EXPECT_TRUE(StoredNames().contains(refused.ToString()));
      for (const auto& name : StoredNames()) EXPECT_FALSE(name.ends_with(".refused")) << name;
    }
    (void)first;
    (void)second;
  }
}

TEST_F(LoggerTests, ARecordTheServiceFailsOnEveryRoundIsSetAsideAndHoldsNoOtherBack) {
  const auto marked = [](const Part& part) {
    return std::string(part.bytes.begin(), part.bytes.end()).find("marker") != std::string::npos;
  };
  statusFor = [&](const Part& part) { return marked(part) ? 500 : 200; };
  auto logger = MakeLogger();
  const auto failing = logger->WriteErrorIntoLog(LoggedError("marker")).Get();
  for (int i = 0; i < 3; ++i) logger->WriteErrorIntoLog(LoggedError("later " + std::to_string(i))).Get();

  // Each round (a start of the application) tries it once; the others go out in the first round.
  for (int round = 1; round < Logger::FailedRoundsBeforeSetAside; ++round) {
    DeliverAndWait(*logger);
    EXPECT_EQ(StoredNames(), (std::set<std::string>{failing.ToString(), failing.ToString() + Logger::FailedRoundsSuffix}))
        << round;
  }
  // The count is kept on disk, so a new logger (the next run) goes on from it.
  logger = std::make_shared<Logger>(std::make_shared<files::FileSystemProvider>(), settings);
  // This is the round that reaches FailedRoundsBeforeSetAside, as the loop ran one fewer. The
  // count file must be gone once the record is set aside.
  DeliverAndWait(*logger);
  EXPECT_EQ(StoredNames(), (std::set<std::string>{failing.ToString() + ".refused"}));
  std::size_t markedRequests = 0;
  for (const auto& part : Parts()) markedRequests += marked(part) ? 1 : 0;
  EXPECT_EQ(markedRequests, static_cast<std::size_t>(Logger::FailedRoundsBeforeSetAside));
  EXPECT_EQ(Parts().size(), markedRequests + 3);
}

TEST_F(LoggerTests, TheFolderKeepsTheNewestRecordsWithinItsLimits) {
  // Stored records are made with known ages (hours old); then one record is written with delivery off.
  struct Case {
    const char* name;
    LogStorageLimits limits;
    std::vector<int> ages;          // of the stored records, hours
    std::vector<bool> keptOldOnes;  // which of them remain
  };
  const std::size_t recordSize = 1000;
  // In "count" the new record takes one of 3 places, leaving two for the ages 1 and 2. In "size"
  // the limit is 3010 bytes: the new record and the ages 1 and 2 make 3000, and the oldest would
  // make 4000. When a single record is over the limit, the new one stays all the same and the old
  // ones go.
  const Case cases[] = {
      {"count", {3, 1u << 20}, {5, 1, 4, 2}, {false, true, false, true}},
      {"size", {100, 3 * recordSize + 10}, {3, 1, 2}, {false, true, true}},
      {"the newest alone is too large", {100, recordSize / 2}, {1, 2}, {false, false}},
      {"within both", {10, 1u << 20}, {1, 2}, {true, true}},
  };
  settings.Address.clear();
  for (const auto& [name, limits, ages, keptOldOnes] : cases) {
    SCOPED_TRACE(name);
    auto logger = std::make_shared<Logger>(std::make_shared<files::FileSystemProvider>(), settings, limits);
    logger->ClearLogs().Get();
    std::vector<std::string> old;
    for (std::size_t i = 0; i < ages.size(); ++i) {
      // Every other one as a record set aside: those count and age the same way.
      const auto id = platform::Guid::NewGuid().ToString() + (i % 2 ? ".refused" : "");
      const auto bytes = RecordBytes(recordSize);
      testing::WriteFile(ExceptionsFolder() / id, std::string(bytes.begin(), bytes.end()));
      // Age is set through the write time; files made within one loop would otherwise be too close
      // together to order.
      fs::last_write_time(ExceptionsFolder() / id, fs::file_time_type::clock::now() - std::chrono::hours(ages[i]));
      old.push_back(id);
    }
    // At 5000 bytes it would break the 3010-byte limit by itself if it were counted.
    testing::WriteFile(ExceptionsFolder() / "notes.txt", std::string(5000, 'n'));  // not ours: left alone

    const auto id = logger->WriteErrorIntoLog(RecordOfSize(recordSize)).Get();

    std::set<std::string> expected = {id.ToString(), "notes.txt"};
    for (std::size_t i = 0; i < old.size(); ++i)
      if (keptOldOnes[i]) expected.insert(old[i]);
    EXPECT_EQ(StoredNames(), expected);
    std::error_code ignored;
    fs::remove(ExceptionsFolder() / "notes.txt", ignored);
  }
}

TEST_F(LoggerTests, ClearLogsDeletesEveryFile) {
  auto logger = MakeLogger();
  logger->WriteErrorIntoLog(LoggedError("one")).Get();
  logger->WriteErrorIntoLog(LoggedError("two")).Get();
  testing::WriteFile(ExceptionsFolder() / "stray", "x");
  logger->ClearLogs().Get();
  EXPECT_TRUE(StoredNames().empty());
}

TEST_F(LoggerTests, AFullDiskFailsTheWriteAndLeavesNoPartialRecord) {
  auto logger = MakeLogger();
  logger->WhenDeliveryEnds().Get();
  logger->ClearLogs().Get();
  {
    platform::storage::ScopedFaultInjector full([](platform::storage::FileOperation operation, const std::string& path) {
      // Other operations pass through and just storing the data fails. A file may thus exist when
      // the failure strikes, and it must be gone again for the check after this block.
      if (operation == platform::storage::FileOperation::Write || operation == platform::storage::FileOperation::Flush)
        throw platform::storage::FileSystemFaults::DiskFull(path);
    });
    auto writing = logger->WriteErrorIntoLog(RecordOfSize(5000));
    // The write has to finish inside this scope, while the injected failure is in force.
    writing.Wait();
    EXPECT_TRUE(writing.IsFaulted());
  }
  EXPECT_TRUE(StoredNames().empty());
}

TEST_F(LoggerTests, TheFactoryHandsOutOneLoggerOverTheBoundFileSystem) {
  // The logger takes its file system from the process's factory, as the application sets it up.
  Factory::CommonFactory().Initialize(DeriziVazovizFactoryInitializer());
  // MakeLogger is not used here, so neither the fixture's settings nor its server, which stays
  // unstarted, reach this logger.
  auto logger = Factory::CommonFactory().GetInstance<ILogger>();
  EXPECT_EQ(logger, Factory::CommonFactory().GetInstance<ILogger>());
  const auto id = logger->WriteErrorIntoLog(LoggedError("via the factory")).Get();
  EXPECT_EQ(StoredNames(), (std::set<std::string>{id.ToString()}));
  logger->BeginSendLoggedErrors().Get();  // no address in the settings: nothing leaves the machine
  EXPECT_TRUE(Parts().empty());
}

}  // namespace
}  // namespace tarvolin::foundation::logging
