/*
 * Exercises password handling through whole archive runs rather than by calling the callback
 * alone. A fixture packs a sample tree under a known password, opens the archive with a callback
 * attached, and subscribes a handler that both answers and counts the requests. The tests then
 * compare the run's final status, the error reported by the operation, archive and callback, the
 * number of requests and the files on disk. The answer has to be arranged before a run starts, and
 * a password already given stays in the callback until it is reset.
 */
#include "platform/archive/ArchivePasswordCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/archive/ArchiveException.h"
#include "platform/async/TaskCompletionSource.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {
namespace {

using engine::ArchiveError;
using platform::AsyncStatus;

// The task is already complete when the handler returns it, so a run given this answer has nothing
// to wait for.
platform::async::Task<std::string> Answer(std::string text) {
  return platform::async::Task<std::string>::FromResult(std::move(text));
}

class ArchivePasswordCallbackTests : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test works on a ZIP that was
  // not packed.
  void SetUp() override {
    home_ = TestHome();
    source_ = MakeSampleTree(home_ / "src");
    zip_ = home_ / "locked.zip";
    ASSERT_EQ(RunToEnd(PackOp({source_}, zip_, ".zip", "s3cret")), AsyncStatus::Completed);
    callback_ = std::make_shared<engine::ArchivePasswordCallback>();
  }

  /// Subscribes a handler that counts the requests and answers with `answer` (nullopt: broken promise).
  void Answering(std::optional<std::string> answer) {
    // The earlier handler is taken off first; otherwise two handlers would be subscribed and the
    // count would no longer mean one per request.
    if (token_ != 0) callback_->RemovePasswordAsked(token_);
    token_ = callback_->AddPasswordAsked([this, answer] {
      ++asked_;
      if (answer) return Answer(*answer);
      return platform::async::TaskCompletionSource<std::string>().GetTask();  // dropped unanswered
    });
  }

  // Opens `zip_` on the first call and reuses that archive afterwards, so a test that wants
  // another file must change `zip_` before its first call. The operation comes back not yet
  // started.
  std::shared_ptr<engine::ArchiveOperation> Unpack(const std::string& folder) {
    if (!archive_) {
      auto opened = OpenFile(zip_, callback_);
      EXPECT_EQ(opened.status, AsyncStatus::Completed);
      archive_ = opened.archive;
    }
    return UnpackOp(archive_, home_ / folder);
  }

  fs::path home_, source_, zip_;
  std::shared_ptr<engine::ArchivePasswordCallback> callback_;
  std::shared_ptr<engine::Archive> archive_;
  // Zero means that no handler of the fixture is subscribed.
  platform::EventToken token_ = 0;
  // Atomic because the handler may count on a different thread from the one that checks.
  std::atomic<int> asked_{0};
};

TEST_F(ArchivePasswordCallbackTests, TheRightPasswordUnpacksEverythingAfterOneRequest) {
  Answering("s3cret");
  auto op = Unpack("dest");
  ASSERT_EQ(RunToEnd(op), AsyncStatus::Completed) << platform::MessageOf(op->Error());
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(Snapshot(home_ / "dest" / "sample"), Snapshot(source_));
  EXPECT_EQ(archive_->LastExceptionErrorCode(), ArchiveError::NONE);
}

TEST_F(ArchivePasswordCallbackTests, PasswordFailuresEndTheRunWithTheirCodeAndMessage) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    bool subscribed;
    ArchiveError code;
    const char* message;
  } cases[] = {
      {"wrong", std::string("wrong"), true, ArchiveError::BAD_PASSWORD, "BAD_PASSWORD"},
      {"empty", std::string(), true, ArchiveError::MISSING_PASSWORD, "MISSING_PASSWORD"},
      {"broken-promise", std::nullopt, true, ArchiveError::MISSING_PASSWORD, "MISSING_PASSWORD"},
      {"no-handler", std::nullopt, false, ArchiveError::MISSING_PASSWORD, "MISSING_PASSWORD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the "empty" case would run with "wrong" still remembered from the case before,
    // and its handler would not be asked.
    callback_->Reset();
    asked_ = 0;
    // The last case must undo the subscription left by the one before it; the exchange also zeroes
    // the token, so it is not removed a second time.
    if (c.subscribed) Answering(c.answer);
    else if (token_ != 0) callback_->RemovePasswordAsked(std::exchange(token_, 0));
    auto op = Unpack(c.name);
    ASSERT_EQ(RunToEnd(op), AsyncStatus::Error);
    // One request even for a wrong password: the run fails instead of asking again.
    EXPECT_EQ(asked_, c.subscribed ? 1 : 0);
    EXPECT_EQ(archive_->LastExceptionErrorCode(), c.code);
    EXPECT_EQ(archive_->LastExceptionMessage(), c.message);
    EXPECT_EQ(callback_->LastExceptionErrorCode(), c.code);
    EXPECT_EQ(op->ErrorCode(), static_cast<std::int32_t>(0x80004005));
    EXPECT_EQ(platform::MessageOf(op->Error()), c.message);
    EXPECT_TRUE(LeftoverTemporaries(home_ / c.name).empty());
    // Folders may remain after a failed run, but no file may.
    for (const auto& [path, content] : Snapshot(home_ / c.name)) EXPECT_EQ(content, "<dir>") << path;
  }
}

TEST_F(ArchivePasswordCallbackTests, AGivenPasswordIsRememberedUntilResetThenAskedAgain) {
  Answering("wrong");
  ASSERT_EQ(RunToEnd(Unpack("first")), AsyncStatus::Error);
  ASSERT_EQ(RunToEnd(Unpack("second")), AsyncStatus::Error);
  EXPECT_EQ(asked_, 1);  // the wrong password was remembered, not asked again
  EXPECT_EQ(archive_->LastExceptionErrorCode(), ArchiveError::BAD_PASSWORD);

  // The count is not cleared here, so it goes on from 1: the third run asks and makes it 2, and
  // the fourth uses the remembered answer.
  callback_->Reset();
  Answering("s3cret");
  ASSERT_EQ(RunToEnd(Unpack("third")), AsyncStatus::Completed);
  EXPECT_EQ(asked_, 2);
  EXPECT_EQ(archive_->LastExceptionErrorCode(), ArchiveError::NONE);  // reset when the run started
  ASSERT_EQ(RunToEnd(Unpack("fourth")), AsyncStatus::Completed);
  EXPECT_EQ(asked_, 2);
}

// There is no reset between the runs, so a count of 2 shows that the empty answer was not kept.
TEST_F(ArchivePasswordCallbackTests, ARefusalIsNotRemembered) {
  Answering("");
  ASSERT_EQ(RunToEnd(Unpack("first")), AsyncStatus::Error);
  Answering("s3cret");
  ASSERT_EQ(RunToEnd(Unpack("second")), AsyncStatus::Completed);
  EXPECT_EQ(asked_, 2);
}

TEST_F(ArchivePasswordCallbackTests, CancellingReleasesARunWaitingForAnAnswer) {
  // Held by the test for the whole run, so the task stays pending; a source destroyed early would
  // end the run as a missing password instead.
  platform::async::TaskCompletionSource<std::string> never;
  std::promise<void> askedSignal;
  callback_->AddPasswordAsked([&] {
    askedSignal.set_value();
    return never.GetTask();
  });
  auto op = Unpack("dest");
  op->Start();
  // Cancelling only after the handler was called makes sure the run has reached its password
  // request. The time limits turn a hang into a failure.
  ASSERT_EQ(askedSignal.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
  op->Cancel();
  ASSERT_TRUE(op->Wait(std::chrono::minutes(1)));
  EXPECT_EQ(op->Status(), AsyncStatus::Canceled);
}

TEST_F(ArchivePasswordCallbackTests, AZipEncryptedByTheZipToolOpensWithItsPassword) {
  if (!HasTool("zip")) GTEST_SKIP() << "zip is not installed";
  ASSERT_EQ(Shell(home_ / "src", "zip -qr -P tool-pass ../tool.zip sample"), 0);
  // Set before the first `Unpack`, which opens whatever `zip_` names at that moment.
  zip_ = home_ / "tool.zip";
  Answering("tool-pass");
  ASSERT_EQ(RunToEnd(Unpack("dest")), AsyncStatus::Completed);
  EXPECT_EQ(Snapshot(home_ / "dest" / "sample"), Snapshot(source_));
}

TEST_F(ArchivePasswordCallbackTests, AnEncrypted7zFailsPlainlyWithoutAskingForAPassword) {
  if (!HasTool("7zz")) GTEST_SKIP() << "7zz is not installed";
  // The second set of flags encrypts the headers too, so the failure may come at opening rather
  // than at unpacking; both outcomes are accepted below.
  for (const std::string flags : {"-pseven", "-pseven -mhe=on"}) {
    SCOPED_TRACE(flags);
    // The flag lengths, 7 and 15, give the two archives different names: locked7.7z and
    // locked15.7z.
    auto target = home_ / ("locked" + std::to_string(flags.size()) + ".7z");
    ASSERT_EQ(Shell(home_ / "src", "7zz a -bd -y " + flags + " " + target.string() + " sample"), 0);
    // The handler would give the right password, so a count of zero means the engine did not ask,
    // not that nobody was listening.
    Answering("seven");
    asked_ = 0;
    auto opened = OpenFile(target, callback_);
    // Never "damaged": the person is told the encryption is one this application can't read.
    if (opened.status == AsyncStatus::Completed) {
      auto unpack = UnpackOp(opened.archive, home_ / "dest7");
      EXPECT_EQ(RunToEnd(unpack), AsyncStatus::Error);
      EXPECT_EQ(opened.archive->LastExceptionErrorCode(), ArchiveError::FAILED);
      EXPECT_EQ(platform::MessageOf(unpack->Error()), engine::ArchiveException::kUnreadableEncryptionMessage);
      // Nothing of the run is left: neither the folders nor the empty files (which carry no encrypted
      // data) made before the first encrypted file.
      EXPECT_TRUE(Snapshot(home_ / "dest7").empty());
    } else {
      EXPECT_EQ(callback_->LastExceptionErrorCode(), ArchiveError::FAILED);
      EXPECT_EQ(platform::MessageOf(opened.op->Error()), engine::ArchiveException::kUnreadableEncryptionMessage);
    }
    EXPECT_EQ(asked_, 0);
  }
}

// libarchive decrypts a file's data but not a link's target: a ZIP whose links are encrypted is read
// from its local headers, where the link is a file whose decrypted data is the target.
TEST_F(ArchivePasswordCallbackTests, AnEncryptedLinkIsDecryptedAndRestoredAsALink) {
  struct Case {
    const char* name;
    const char* tool;
    const char* command;  // run in a folder holding "t"
  } cases[] = {
      {"zipcrypto", "zip", "zip -qry -P pw made.zip t"},
      {"aes-256", "7zz", "7zz a -bd -y -tzip -mem=AES256 -ppw -snl made.zip t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!HasTool(c.tool)) {
      // A missing tool fails its case instead of skipping the test, and the other case still runs.
      ADD_FAILURE() << c.tool << " is not installed";
      continue;
    }
    auto folder = home_ / c.name;
    WriteFile(folder / "t" / "f", "hi\n");
    WriteFile(folder / "t" / "sub" / "g", "deeper\n");
    fs::create_symlink("f", folder / "t" / "l");
    // Relative to its own folder, so it leads to `t/f` both in the source and in the unpacked
    // copy.
    fs::create_symlink("../f", folder / "t" / "sub" / "up");
    auto source = Snapshot(folder / "t");
    ASSERT_EQ(Shell(folder, c.command), 0) << c.command;
    for (const char* password : {"wrong", "pw"}) {
      SCOPED_TRACE(password);
      // A new callback remembers no password from the previous round. The token goes back to zero
      // because it belonged to the old callback and must not be removed from this one.
      callback_ = std::make_shared<engine::ArchivePasswordCallback>();
      token_ = 0;
      Answering(password);
      auto opened = OpenFile(folder / "made.zip", callback_);
      ASSERT_EQ(opened.status, AsyncStatus::Completed);
      auto dest = folder / (std::string("dest-") + password);
      auto op = UnpackOp(opened.archive, dest);
      if (std::string(password) == "wrong") {
        EXPECT_EQ(RunToEnd(op), AsyncStatus::Error);
        EXPECT_EQ(opened.archive->LastExceptionErrorCode(), ArchiveError::BAD_PASSWORD);
        continue;
      }
      ASSERT_EQ(RunToEnd(op), AsyncStatus::Completed) << platform::MessageOf(op->Error());
      EXPECT_EQ(Snapshot(dest / "t"), source);
      // Looks at the entry itself without following it, so a plain file holding the same data
      // would fail.
      EXPECT_TRUE(fs::is_symlink(dest / "t" / "l"));
    }
  }
}

}  // namespace
}  // namespace tarvolin::testing::archive
