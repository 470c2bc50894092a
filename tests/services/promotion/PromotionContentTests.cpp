// The promotion's content: the message and teaser records as the server sends them, their merge into
// the kept caches, and the state and template files kept per message and teaser.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/cache/CacheProvider.h"
#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/BufferedStorageProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/async/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/ApplicationData.h"
#include "services/common/ServiceJson.h"
#include "services/promotion/MessageCacher.h"
#include "services/promotion/MessageStateProvider.h"
#include "services/promotion/StateFiles.h"
#include "services/promotion/requests/Parser.h"
#include "services/promotion/teasers/TeaserCacher.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin;
using namespace tarvolin::services::promotion;
using namespace tarvolin::services::promotion::models;
using services::common::ServiceJson;
namespace fs = std::filesystem;

namespace {

// Resolves a path against the local data folder, so that tests can look at files directly, without
// going through the providers under test.
fs::path Local(const std::string& relative) { return platform::storage::AppDataPaths::LocalFolder() / relative; }

// ---- Reading ----

TEST(PromotionRecordsTests, TeasersFoldTheOlderActionAndKeepKeysAsSent) {
  // Teaser 1 has both the older single action and the newer map, teaser 2 only the older action,
  // and teaser 3 an explicit null in place of the map.
  auto answer = ServiceJson::Read<CompositeTeaserResponse>(R"({"ActiveTeasers":[
    {"Teaser":{"Id":1,"TeaserActionSettings":{"Action":2,"Argument":"http://old"},
               "ActionSettings":{"DEFAULT":{"Action":3,"Argument":"MainPage"},"default":{"Action":0}},
               "CacheSettings":{"IsNeedCache":true},"ShowSettings":{"Type":0},"Condition":2},"Xaml":"<x/>"},
    {"Teaser":{"Id":2,"TeaserActionSettings":{"Action":2,"Argument":"http://only"},
               "CacheSettings":{"IsNeedCache":false},"ShowSettings":{"Type":7,"Argument":"x"},"Unknown":[1]}},
    {"Teaser":{"Id":3,"ActionSettings":null,"CacheSettings":{},"ShowSettings":{}}}],
    "TeaserVersion":12})");
  ASSERT_EQ(answer.ActiveTeasers.size(), 3u);
  EXPECT_TRUE(answer.DeletedTeasers.empty());
  EXPECT_EQ(answer.TeaserVersion, 12);
  const auto& first = *answer.ActiveTeasers[0].Teaser;
  EXPECT_FALSE(first.Action);
  // The two keys differ only in case and both survive, so lookups in this map are case sensitive.
  ASSERT_EQ(first.Actions.size(), 2u);
  EXPECT_EQ(first.Actions.at("DEFAULT"), (TeaserAction{TeaserActionType::NavigationToPage, "MainPage"}));
  EXPECT_EQ(first.Actions.at("default").Type, TeaserActionType::Close);
  EXPECT_EQ(first.Condition, Condition::NotModified);
  EXPECT_EQ(answer.ActiveTeasers[0].Xaml, "<x/>");
  const auto& second = *answer.ActiveTeasers[1].Teaser;
  // With no map sent, the older action becomes the single "DEFAULT" entry, so readers need to look
  // only at the map.
  ASSERT_EQ(second.Actions.size(), 1u);
  EXPECT_EQ(second.Actions.at("DEFAULT"), (TeaserAction{TeaserActionType::NavigationToUrl, "http://only"}));
  EXPECT_EQ(static_cast<int>(second.ShowSettings->Type), 7);  // kept as sent
  // A template that was not sent reads as no value, which is distinct from an empty string.
  EXPECT_FALSE(answer.ActiveTeasers[1].Xaml);
  EXPECT_TRUE(answer.ActiveTeasers[2].Teaser->Actions.empty());
}

TEST(PromotionRecordsTests, IncompleteEntriesAreDroppedAndTheOthersKept) {
  // An active entry needs its teaser, the cache settings and the show settings. Teaser 4 lacks the
  // cache settings and teaser 5 the show settings, so only 6 remains. A deleted entry needs less:
  // 9 carries nothing but its Id and stays, while the entry without a teaser goes.
  auto teasers = ServiceJson::Read<CompositeTeaserResponse>(R"({"ActiveTeasers":[
    {"Xaml":"no teaser"}, {"Teaser":{"Id":4,"ShowSettings":{}}}, {"Teaser":{"Id":5,"CacheSettings":{}}},
    {"Teaser":{"Id":6,"CacheSettings":{},"ShowSettings":{}}}],
    "DeletedTeasers":[{"Teaser":{"Id":9}}, {}]})");
  ASSERT_EQ(teasers.ActiveTeasers.size(), 1u);
  EXPECT_EQ(teasers.ActiveTeasers[0].Teaser->Id, 6);
  ASSERT_EQ(teasers.DeletedTeasers.size(), 1u);
  EXPECT_EQ(teasers.DeletedTeasers[0].Teaser->Id, 9);

  auto messages = ServiceJson::Read<CompositeMessageResponse>(R"({"ActiveMessages":[
    {"Id":1,"CacheSettings":{"IsNeedCache":true},"ShowSettings":{"Type":1,"Argument":"2.5"},
     "DelaySettings":{"DelayType":1,"Argument":"2"},"Buttons":[{"Title":"Rate","Type":2},{"Title":"Odd","Type":42}]},
    {"Id":2,"ShowSettings":{"Type":0}}, {"Id":3,"CacheSettings":null,"ShowSettings":{}}, null,
    {"Id":4,"CacheSettings":{},"ShowSettings":{},"Buttons":null,"Type":2}],
    "DeletedMessages":null,"MessageVersion":42,"Extra":{"a":1}})");
  // Of the five entries, 2 has no cache settings, 3 has them as null and one is null itself, which
  // leaves 1 and 4. A null member counts the same as a missing one.
  ASSERT_EQ(messages.ActiveMessages.size(), 2u);
  const auto& first = *messages.ActiveMessages[0];
  EXPECT_EQ(first.Id, 1);
  EXPECT_EQ(first.ShowSettings->Argument, "2.5");
  EXPECT_EQ(first.DelaySettings->Type, DelayType::LaunchCount);
  ASSERT_EQ(first.Buttons.size(), 2u);
  EXPECT_EQ(first.Buttons[0].Type, ButtonType::Rate);
  // An unknown button type does not drop the button or the message. Code that switches on the type
  // must therefore expect values outside the enum.
  EXPECT_EQ(static_cast<int>(first.Buttons[1].Type), 42);
  EXPECT_EQ(messages.ActiveMessages[1]->Id, 4);
  EXPECT_TRUE(messages.ActiveMessages[1]->Buttons.empty());
  EXPECT_EQ(messages.ActiveMessages[1]->Type, MessageType::Rate);  // never read
  EXPECT_FALSE(messages.ActiveMessages[1]->DelaySettings);
  EXPECT_TRUE(messages.DeletedMessages.empty());
  EXPECT_EQ(messages.MessageVersion, 42);
}

TEST(PromotionRecordsTests, WronglyTypedMembersMakeTheAnswerNotDeserialize) {
  // Each text breaks one member: a string as Id, an object in place of a list, a string as
  // version, a string as flag. A missing member costs only its own entry, but a wrong type fails
  // the whole answer.
  for (const char* text : {R"({"ActiveMessages":[{"Id":"x","CacheSettings":{},"ShowSettings":{}}]})",
                           R"({"ActiveMessages":{"Id":1}})", R"({"MessageVersion":"new"})",
                           R"({"ActiveMessages":[{"Id":1,"CacheSettings":{"IsNeedCache":"yes"},"ShowSettings":{}}]})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ServiceJson::Read<CompositeMessageResponse>(text), platform::SerializationException);
    // The parser turns the same failure into an envelope with an error, so its callers check
    // HasError and need not catch.
    auto envelope = services::promotion::requests::PromotionParser<MessageAnswer>().Parse(text);
    EXPECT_TRUE(envelope->HasError());
  }
  // This teaser also lacks both settings, which alone would merely drop it. The wrongly typed Id
  // still fails the whole answer.
  EXPECT_THROW(ServiceJson::Read<CompositeTeaserResponse>(R"({"ActiveTeasers":[{"Teaser":{"Id":"x"}}]})"),
               platform::SerializationException);
}

// ---- Merging ----

std::shared_ptr<MessageResponse> Message(int id, bool cached) {
  // Both settings are filled because the records count as incomplete without them. The type stays
  // at its default, which the file tests below find under "Messages/Rate".
  auto message = std::make_shared<MessageResponse>();
  message->Id = id;
  message->Title = "m" + std::to_string(id);
  message->CacheSettings = CacheSettings{cached};
  message->ShowSettings = ShowSettings{};
  return message;
}
// Without the last argument the entry has no template at all, which the comparisons below keep
// apart from an empty one.
TeaserResponse TeaserEntry(int id, bool cached, std::optional<std::string> xaml = std::nullopt) {
  auto teaser = std::make_shared<Teaser>();
  teaser->Id = id;
  teaser->CacheSettings = CacheSettings{cached};
  teaser->ShowSettings = ShowSettings{};
  return TeaserResponse{teaser, std::move(xaml)};
}

// Runs the cachers on the real storage and cache providers over the local folder. Restart drops
// and rebuilds them, so that what a test reads next comes from the files and not from memory.
class CacherTest : public ::testing::Test {
 protected:
  CacherTest() {
    platform::storage::ApplicationData::CloseAll();
    Restart();
  }
  ~CacherTest() override {
    // The flush needs a living cache and open storage, so it runs before CloseAll.
    if (cache) cache->FlushLifetimesAsync().Wait();
    platform::storage::ApplicationData::CloseAll();
  }
  void Restart() {
    // On the first call, from the constructor, there is no cache yet and nothing to flush. Later
    // calls write out pending lifetimes before the old cache is dropped.
    if (cache) cache->FlushLifetimesAsync().Get();
    // The cache was built on *buffered, so it has to go before the buffered provider does.
    cache.reset();
    buffered.reset();
    auto fileSystem = std::make_shared<foundation::files::FileSystemProvider>();
    storage = std::make_shared<foundation::storage::StorageProvider>(fileSystem);
    buffered = std::make_unique<foundation::storage::BufferedStorageProvider>(storage);
    // The clock is reused and not rebuilt, so a restart does not move the time the cache sees.
    cache = std::make_unique<foundation::cache::CacheProvider>(storage, fileSystem, *buffered, clock);
  }
  /// Dates the key's file back, so that a rewrite shows; the date it now has.
  fs::file_time_type AgeCacheFile(const std::string& key) {
    const auto path = Local("Cache") / key;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(path, old);
    // Returns the date read back from the file and not `old`, because a file system may round it
    // and the later comparison is exact.
    return fs::last_write_time(path);
  }
  fs::file_time_type CacheFileTime(const std::string& key) { return fs::last_write_time(Local("Cache") / key); }

  // Members are destroyed in reverse order of declaration, so the cache goes first, then the
  // buffered provider, the storage and the clock. Keep the order when adding members.
  std::shared_ptr<platform::async::ManualClock> clock = std::make_shared<platform::async::ManualClock>();
  std::shared_ptr<foundation::storage::StorageProvider> storage;
  std::unique_ptr<foundation::storage::BufferedStorageProvider> buffered;
  std::unique_ptr<foundation::cache::CacheProvider> cache;
};

// Two parallel lists: conditions[i] belongs to ids[i]. Cached fills only the ids, Active fills
// both.
struct Ids {
  std::vector<int> ids;
  std::vector<Condition> conditions;
};

class MessageCacherTest : public CacherTest {
 protected:
  /// Runs the cacher on a fresh answer (or on `error`/an empty answer) and restarts, so the next call
  /// reads the cache from its file.
  requests::ResponsePtr<MessageAnswer> Run(std::optional<CompositeMessageResponse> answer, bool error = false) {
    // An envelope with neither a result nor an error stands for a successful answer without
    // content.
    auto response = std::make_shared<requests::Response<MessageAnswer>>();
    if (answer) response->Result = std::make_shared<CompositeMessageResponse>(*answer);
    if (error) response->Error = requests::RequestError{};
    // A new cacher is made for each call, so only the cache links one run to the next. The
    // response is changed in place, which is why the tests inspect the same object afterwards.
    MessageCacher(*cache).ProcessResponse(response, "RateMessageCache").Get();
    return response;
  }
  Ids Cached() {
    Ids out;
    for (const auto& m : cache->ReadFromCache<MessageList>("RateMessageCache").Get()) out.ids.push_back(m->Id);
    return out;
  }
  static Ids Active(const requests::ResponsePtr<MessageAnswer>& response) {
    // Reads through Result unchecked, so tests that may get no result assert on it first.
    Ids out;
    for (const auto& m : response->Result->ActiveMessages) {
      out.ids.push_back(m->Id);
      out.conditions.push_back(m->Condition);
    }
    return out;
  }
};

TEST_F(MessageCacherTest, FreshAnswersMergeIntoTheCache) {
  struct Step {
    const char* what;
    MessageList active, deleted;
    std::vector<int> expectActive;
    std::vector<Condition> expectConditions;
    std::vector<int> expectCached;
  };
  using C = Condition;
  // Each step starts from the cache the previous one left, so the order matters. The active list
  // comes out sorted by Id, while the cache keeps the order of arrival: adding 3 and 1 to a cached
  // 5 gives 1, 3, 5 active but 5, 3, 1 stored. Message 9 is not cacheable, so it shows once and is
  // gone in the next step. Of two entries with Id 8, the first is created and the second modifies
  // it, which leaves one.
  const std::vector<Step> steps = {
      {"first run", {Message(5, true), Message(9, false)}, {}, {5, 9}, {C::Created, C::NotModified}, {5}},
      {"5 changed", {Message(5, true)}, {}, {5}, {C::Modified}, {5}},
      {"3 and 1 added", {Message(3, true), Message(1, true)}, {}, {1, 3, 5}, {C::Created, C::Created, C::NotModified}, {5, 3, 1}},
      {"3 no longer kept", {Message(3, false)}, {}, {1, 3, 5}, {C::NotModified, C::NotModified, C::NotModified}, {5, 1}},
      {"5 withdrawn, unknown 77 too", {}, {Message(5, true), Message(77, true)}, {1}, {C::NotModified}, {1}},
      {"same Id twice", {Message(8, true), Message(8, true)}, {}, {1, 8}, {C::NotModified, C::Modified}, {1, 8}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    CompositeMessageResponse answer;
    answer.ActiveMessages = step.active;
    answer.DeletedMessages = step.deleted;
    answer.MessageVersion = 7;
    auto response = Run(answer);
    EXPECT_EQ(response->ResultAccessMode, requests::DataAccessMode::Server);
    auto active = Active(response);
    EXPECT_EQ(active.ids, step.expectActive);
    EXPECT_EQ(active.conditions, step.expectConditions);
    EXPECT_EQ(response->Result->MessageVersion, 7);
    // The withdrawn messages are passed on in full, even those the cache never held: the
    // withdrawal step still reports two, 5 and 77.
    EXPECT_EQ(response->Result->DeletedMessages.size(), step.deleted.size());
    // Without the restart, Cached and the next step could be served from memory and would not
    // prove what was written.
    Restart();
    EXPECT_EQ(Cached().ids, step.expectCached);
  }
}

TEST_F(MessageCacherTest, AnAnswerThatChangesNothingWritesNothing) {
  CompositeMessageResponse first;
  first.ActiveMessages = {Message(4, true)};
  Run(first);
  Restart();
  // Dated back only after the restart, so that a newer date can come only from the run being
  // tested.
  const auto written = AgeCacheFile("RateMessageCache");
  CompositeMessageResponse nothing;
  // Message 6 was never cached, so withdrawing it leaves the merged list equal to the stored one.
  nothing.DeletedMessages = {Message(6, true)};
  auto response = Run(nothing);
  EXPECT_EQ(Active(response).ids, std::vector<int>{4});
  EXPECT_EQ(Active(response).conditions, std::vector<Condition>{Condition::NotModified});
  EXPECT_EQ(CacheFileTime("RateMessageCache"), written);
}

TEST_F(MessageCacherTest, OfflineAndEmptyAnswersServeTheCacheAsStored) {
  // An empty cache: no result either way, and the module finishes at once.
  for (bool error : {true, false}) {
    auto response = Run(std::nullopt, error);
    EXPECT_FALSE(response->Result);
    EXPECT_EQ(response->ResultAccessMode, requests::DataAccessMode::Default);
  }
  CompositeMessageResponse answer;
  answer.ActiveMessages = {Message(7, true), Message(2, true)};
  Run(answer);
  Restart();
  const auto written = AgeCacheFile("RateMessageCache");
  for (bool error : {true, false}) {
    SCOPED_TRACE(error ? "server unreachable" : "2xx without content");
    auto response = Run(std::nullopt, error);
    ASSERT_TRUE(response->Result);
    EXPECT_EQ(response->ResultAccessMode, requests::DataAccessMode::Cache);  // no version is registered
    // No sorting takes place on this path; a merge would have given 2, 7.
    EXPECT_EQ(Active(response).ids, (std::vector<int>{7, 2}));                // stored order
    EXPECT_EQ(Active(response).conditions, (std::vector<Condition>{Condition::NotModified, Condition::NotModified}));
    EXPECT_TRUE(response->Result->DeletedMessages.empty());
    // The cache holds just the list of messages, so an answer rebuilt from it has no version to
    // report.
    EXPECT_EQ(response->Result->MessageVersion, 0);
  }
  // Checks through a new cache that the two offline runs left both the content and the date of the
  // file alone.
  Restart();
  EXPECT_EQ(Cached().ids, (std::vector<int>{7, 2}));
  EXPECT_EQ(CacheFileTime("RateMessageCache"), written);
  // The envelope of a real 2xx without content is the one the cacher takes as "nothing new".
  auto empty = requests::PromotionParser<MessageAnswer>().Parse("");
  EXPECT_FALSE(empty->HasError());
  EXPECT_FALSE(empty->Result);
}

class TeaserCacherTest : public CacherTest {
 protected:
  requests::ResponsePtr<teasers::TeaserAnswer> Run(std::optional<CompositeTeaserResponse> answer, bool error = false) {
    auto response = std::make_shared<requests::Response<teasers::TeaserAnswer>>();
    if (answer) response->Result = std::make_shared<CompositeTeaserResponse>(*answer);
    if (error) response->Error = requests::RequestError{};
    teasers::TeaserCacher(*cache).ProcessResponse(response, "TeaserCache").Get();
    return response;
  }
  // The defaulted comparison lets whole lists be compared at once. It includes the template, and
  // an absent one does not equal an empty one.
  struct Entry {
    int id;
    Condition condition;
    std::optional<std::string> xaml;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  static std::vector<Entry> Active(const requests::ResponsePtr<teasers::TeaserAnswer>& response) {
    std::vector<Entry> out;
    for (const auto& e : response->Result->ActiveTeasers) out.push_back({e.Teaser->Id, e.Teaser->Condition, e.Xaml});
    return out;
  }
  std::vector<int> Cached() {
    std::vector<int> out;
    // The cached list holds bare teasers, not the entries around them, so templates are never part
    // of this cache.
    for (const auto& t : cache->ReadFromCache<teasers::TeaserList>("TeaserCache").Get()) out.push_back(t->Id);
    return out;
  }
};

TEST_F(TeaserCacherTest, FreshAnswersMergeIntoTheCache) {
  using C = Condition;
  struct Step {
    const char* what;
    std::vector<TeaserResponse> active, deleted;
    std::vector<Entry> expectActive;
    std::vector<int> expectCached;
  };
  // Steps build on each other as in the message test. A teaser that comes from the cache and not
  // from the answer carries an empty template, while one in the answer keeps its own: after "1 and
  // 3 added", 5 has "" and 3 has "<3/>". Teaser 5 sent as not cacheable still shows with its
  // "<5/>" but leaves the cache, so only 3 stays. For a repeated Id the last template wins, here
  // "<b/>".
  const std::vector<Step> steps = {
      {"first run", {TeaserEntry(5, true, "<five/>"), TeaserEntry(2, false, "<two/>")}, {},
       {{2, C::NotModified, "<two/>"}, {5, C::Created, "<five/>"}}, {5}},
      {"1 and 3 added", {TeaserEntry(1, true, "<1/>"), TeaserEntry(3, true, "<3/>")}, {},
       {{1, C::Created, "<1/>"}, {3, C::Created, "<3/>"}, {5, C::NotModified, ""}}, {5, 1, 3}},
      {"3 again, 1 withdrawn", {TeaserEntry(3, true, "<new 3/>")}, {TeaserEntry(1, true)},
       {{3, C::Modified, "<new 3/>"}, {5, C::NotModified, ""}}, {5, 3}},
      {"nothing", {}, {}, {{3, C::NotModified, ""}, {5, C::NotModified, ""}}, {5, 3}},
      {"5 no longer kept", {TeaserEntry(5, false, "<5/>")}, {}, {{3, C::NotModified, ""}, {5, C::NotModified, "<5/>"}}, {3}},
      {"same Id twice", {TeaserEntry(8, true, "<a/>"), TeaserEntry(8, true, "<b/>")}, {},
       {{3, C::NotModified, ""}, {8, C::Modified, "<b/>"}}, {3, 8}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    CompositeTeaserResponse answer;
    answer.ActiveTeasers = step.active;
    answer.DeletedTeasers = step.deleted;
    answer.TeaserVersion = 3;
    auto response = Run(answer);
    EXPECT_EQ(response->ResultAccessMode, requests::DataAccessMode::Server);
    EXPECT_EQ(Active(response), step.expectActive);
    EXPECT_EQ(response->Result->TeaserVersion, 3);
    Restart();
    EXPECT_EQ(Cached(), step.expectCached);
  }
}

TEST_F(TeaserCacherTest, OfflineAndEmptyAnswersServeTheCacheWithoutTemplates) {
  auto none = Run(std::nullopt, true);
  EXPECT_FALSE(none->Result);
  // With nothing cached the mode is Server here, whereas the message cacher leaves it at Default.
  EXPECT_EQ(none->ResultAccessMode, requests::DataAccessMode::Server);
  CompositeTeaserResponse answer;
  answer.ActiveTeasers = {TeaserEntry(4, true, "<4/>"), TeaserEntry(1, true, "<1/>")};
  // Set so that the check below can show that the action map survives the trip through the cache
  // file.
  answer.ActiveTeasers[0].Teaser->Actions["DEFAULT"] = TeaserAction{TeaserActionType::NavigationToPage, "MainPage"};
  Run(answer);
  for (bool error : {true, false}) {
    SCOPED_TRACE(error ? "server unreachable" : "2xx without content");
    // Restarting inside the loop makes both cases read the file, not what the case before left in
    // memory.
    Restart();
    auto response = Run(std::nullopt, error);
    ASSERT_TRUE(response->Result);
    EXPECT_EQ(response->ResultAccessMode, requests::DataAccessMode::Cache);
    // Served straight from the cache, the entries have no template value at all, whereas after a
    // merge they have an empty one. The order is again the stored one, 4 before 1.
    EXPECT_EQ(Active(response), (std::vector<Entry>{{4, Condition::NotModified, std::nullopt}, {1, Condition::NotModified, std::nullopt}}));
    EXPECT_EQ(response->Result->ActiveTeasers[0].Teaser->Actions.at("DEFAULT").Argument, "MainPage");
    EXPECT_TRUE(response->Result->DeletedTeasers.empty());
    EXPECT_EQ(response->Result->TeaserVersion, 0);
  }
}

TEST_F(TeaserCacherTest, TheOlderActionInTheCacheIsRepairedOnReading) {
  fs::create_directories(Local("Cache"));
  // A kept teaser written before the repair existed: only the older single action.
  auto teaser = std::make_shared<Teaser>();
  teaser->Id = 6;
  teaser->CacheSettings = CacheSettings{true};
  teaser->ShowSettings = ShowSettings{};
  teaser->Action = TeaserAction{TeaserActionType::NavigationToUrl, "http://x"};
  // Written directly into the cache, past the cacher, so that the older form reaches the file
  // unrepaired.
  cache->WriteIntoCache<teasers::TeaserList>("TeaserCache", {teaser}).Get();
  Restart();
  auto response = Run(std::nullopt, true);
  ASSERT_TRUE(response->Result);
  const auto& read = *response->Result->ActiveTeasers.at(0).Teaser;
  // The result matches what reading a server answer gives: the older action is emptied and lives
  // on as "DEFAULT".
  EXPECT_FALSE(read.Action);
  EXPECT_EQ(read.Actions.at("DEFAULT"), (TeaserAction{TeaserActionType::NavigationToUrl, "http://x"}));
}

// ---- Files ----

class StateFileTest : public ::testing::Test {
 protected:
  // Closes the application data after each test, so that the next one does not start with what
  // this one had open.
  ~StateFileTest() override { platform::storage::ApplicationData::CloseAll(); }
};

TEST_F(StateFileTest, StatesRoundTripAndSurviveARestart) {
  auto message = Message(5, true);
  message->Type = MessageType::Update;
  // The type picks the folder and the Id names the file, so messages of different types may share
  // an Id.
  EXPECT_EQ(MessageStateProvider::MakeFilePath(*message), "Messages/Update/5.mst");
  // Reading a state that does not exist creates an empty file and returns the defaults. An empty
  // file must therefore count as a fresh state and not as a broken one.
  auto fresh = MessageStateProvider::GetMessageStateAsync(*message).Get();
  EXPECT_TRUE(fs::exists(Local("Messages/Update/5.mst")));
  EXPECT_EQ(fs::file_size(Local("Messages/Update/5.mst")), 0u);
  EXPECT_EQ(fresh.LaterDate, PromotionState::EarliestDate());
  EXPECT_EQ(fresh.LaterDate.Kind, platform::DateTimeKind::Utc);
  // Saves the untouched defaults to show that the earliest date, the edge of the range, survives
  // being written and read.
  MessageStateProvider::SaveMessageStateAsync(*message, fresh).Get();
  auto back = MessageStateProvider::GetMessageStateAsync(*message).Get();
  EXPECT_EQ(back.LaterDate, PromotionState::EarliestDate());
  EXPECT_FALSE(back.IsCancelled);

  MessageState later;
  later.IsNeedShowLater = true;
  later.LaunchedCount = 3;
  // 14 December 2026, 00:00:05 UTC. The five seconds show that the time of day is kept and not
  // just the date.
  later.LaterDate = platform::DateTime::FromUtc(std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + std::chrono::seconds(5));
  MessageStateProvider::SaveMessageStateAsync(*message, later).Get();
  MessageState cancelled;
  cancelled.IsCancelled = true;
  // Same Id 5 but another type, so its state goes to "Messages/Rate/5.mst" and must not touch the
  // update message's file.
  auto other = Message(5, true);
  other->Type = MessageType::Rate;
  MessageStateProvider::SaveMessageStateAsync(*other, cancelled).Get();
  platform::storage::ApplicationData::CloseAll();  // a new process
  auto reread = MessageStateProvider::GetMessageStateAsync(*message).Get();
  EXPECT_TRUE(reread.IsNeedShowLater);
  EXPECT_EQ(reread.LaunchedCount, 3);
  EXPECT_EQ(reread.LaterDate, later.LaterDate);
  EXPECT_FALSE(reread.IsCancelled);
  EXPECT_TRUE(MessageStateProvider::GetMessageStateAsync(*other).Get().IsCancelled);

  // A changed update message 5 loses its state; the rate message 5 keeps its own.
  MessageStateProvider::DeleteMessageStatesAsync({message, Message(99, false)}).Get();
  EXPECT_FALSE(fs::exists(Local("Messages/Update/5.mst")));
  EXPECT_TRUE(fs::exists(Local("Messages/Rate/5.mst")));
}

TEST_F(StateFileTest, UnreadableFilesFailTheirReadOnly) {
  auto message = Message(1, true);
  const auto path = Local("Messages/Rate/1.mst");
  fs::create_directories(path.parent_path());
  MessageState saved;
  saved.LaunchedCount = 2;
  MessageStateProvider::SaveMessageStateAsync(*message, saved).Get();
  // A valid saved state is read back first, so that cutting it in half gives a realistic partial
  // write.
  const auto whole = tarvolin::testing::ReadFile(path);
  // The last text is valid JSON followed by 65 * 1024 = 66560 spaces, so it is its length and not
  // its content that makes the read fail.
  for (const std::string& content : {whole.substr(0, whole.size() / 2), std::string("garbage"),
                                     std::string(R"({"LaunchedCount":1})") + std::string(65 * 1024, ' ')}) {
    tarvolin::testing::WriteFile(path, content);
    // The failure reaches the caller. Quietly falling back to defaults would bring back a message
    // the user had cancelled.
    EXPECT_ANY_THROW(MessageStateProvider::GetMessageStateAsync(*message).Get());
  }
  // Another message goes on.
  auto other = Message(2, true);
  MessageStateProvider::SaveMessageStateAsync(*other, saved).Get();
  EXPECT_EQ(MessageStateProvider::GetMessageStateAsync(*other).Get().LaunchedCount, 2);
  // A type outside the table names "Type".
  auto odd = Message(3, true);
  odd->Type = static_cast<MessageType>(9);
  // Written as try and catch because the test also looks at the parameter name in the exception.
  // Reaching ADD_FAILURE means that nothing was thrown.
  try {
    MessageStateProvider::MakeFilePath(*odd);
    ADD_FAILURE();
  } catch (const platform::ArgumentException& error) {
    EXPECT_EQ(error.ParamName(), "Type");
  }
}

TEST_F(StateFileTest, ALeftoverTemporaryFileNeitherReadsNorHinders) {
  auto message = Message(4, true);
  const auto path = Local("Messages/Rate/4.mst");
  fs::create_directories(path.parent_path());
  tarvolin::testing::WriteFile(fs::path(path.string() + ".tmp"), "{\"IsCancel");  // a write cut short
  // The real file does not exist yet, so the defaults come back and the cut-off text beside it is
  // ignored.
  EXPECT_FALSE(MessageStateProvider::GetMessageStateAsync(*message).Get().IsCancelled);
  MessageState cancelled;
  cancelled.IsCancelled = true;
  MessageStateProvider::SaveMessageStateAsync(*message, cancelled).Get();
  EXPECT_TRUE(MessageStateProvider::GetMessageStateAsync(*message).Get().IsCancelled);
  // A completed save leaves no temporary file behind, not even the one that was there before it.
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST_F(StateFileTest, ConcurrentChangesOfOneStateAreNotLost) {
  auto message = Message(6, true);
  // All changes are collected before the first one is waited for, so that they can overlap.
  std::vector<platform::async::Task<MessageState>> changes;
  for (int i = 0; i < 40; ++i)
    changes.push_back(MessageStateProvider::UpdateMessageStateAsync(*message, [](MessageState& s) { ++s.LaunchedCount; }));
  // Touches another field than the counter. A change that wrote back a state read earlier would
  // undo either this flag or some of the counts.
  changes.push_back(MessageStateProvider::UpdateMessageStateAsync(*message, [](MessageState& s) { s.IsCancelled = true; }));
  for (auto& change : changes) change.Get();
  auto state = MessageStateProvider::GetMessageStateAsync(*message).Get();
  // If two changes both read 5 and both wrote 6, one would be lost and the total would fall short
  // of 40. The exact number shows that each read, change and write runs as a unit.
  EXPECT_EQ(state.LaunchedCount, 40);
  EXPECT_TRUE(state.IsCancelled);
}

TEST_F(StateFileTest, UncachedEntriesHaveNoFiles) {
  auto message = Message(7, false);
  MessageState cancelled;
  cancelled.IsCancelled = true;
  MessageStateProvider::SaveMessageStateAsync(*message, cancelled).Get();
  // The save above succeeded without keeping anything, so the read returns the defaults. Callers
  // need not check for cacheability first.
  EXPECT_FALSE(MessageStateProvider::GetMessageStateAsync(*message).Get().IsCancelled);
  EXPECT_FALSE(MessageStateProvider::UpdateMessageStateAsync(*message, [](MessageState&) {}).Get().IsCancelled);
  auto teaser = TeaserEntry(7, false, "<x/>");
  teasers::TeaserTemplateProvider::SaveTeaserTemplateAsync(teaser).Get();
  teasers::TeaserStateProvider::SaveTeaserStateAsync(*teaser.Teaser, TeaserState{}).Get();
  EXPECT_EQ(teasers::TeaserTemplateProvider::GetTeaserTemplateAsync(*teaser.Teaser).Get(), "");
  // Not even the folders appear, so neither the reads nor the saves touched the disk for these
  // entries.
  EXPECT_FALSE(fs::exists(Local("Messages")));
  EXPECT_FALSE(fs::exists(Local("Teasers")));
  teasers::TeaserStateProvider::DeleteTeaserStatesAsync({teaser.Teaser}).Get();  // nothing there: no failure
}

TEST_F(StateFileTest, TeaserTemplatesAndStatesAreKeptPerTeaser) {
  // The 300 characters are followed by the 8 of "<short/>". A save that overwrote the file without
  // shortening it would leave 292 old characters at the end.
  auto teaser = TeaserEntry(3, true, std::string(300, 'a'));
  // As with message states, reading a missing template creates an empty file and returns an empty
  // string.
  EXPECT_EQ(teasers::TeaserTemplateProvider::GetTeaserTemplateAsync(*teaser.Teaser).Get(), "");
  EXPECT_TRUE(fs::exists(Local("Teasers/3.tml")));
  teasers::TeaserTemplateProvider::SaveTeaserTemplateAsync(teaser).Get();
  teaser.Xaml = "<short/>";
  teasers::TeaserTemplateProvider::SaveTeaserTemplateAsync(teaser).Get();
  EXPECT_EQ(teasers::TeaserTemplateProvider::GetTeaserTemplateAsync(*teaser.Teaser).Get(), "<short/>");
  // Saving an empty template empties the file but does not remove it; removal is left to
  // DeleteTeaserTemplatesAsync.
  teaser.Xaml = "";
  teasers::TeaserTemplateProvider::SaveTeaserTemplateAsync(teaser).Get();
  EXPECT_TRUE(fs::exists(Local("Teasers/3.tml")));
  EXPECT_EQ(teasers::TeaserTemplateProvider::GetTeaserTemplateAsync(*teaser.Teaser).Get(), "");

  TeaserState state;
  state.IsNeedShowLater = true;
  teasers::TeaserStateProvider::SaveTeaserStateAsync(*teaser.Teaser, state).Get();
  // The change is applied to the stored state, so IsNeedShowLater from the save above stays set.
  // The call returns the state as it is after the change.
  auto changed = teasers::TeaserStateProvider::UpdateTeaserStateAsync(*teaser.Teaser, [](TeaserState& s) { s.LaunchedCount = 4; }).Get();
  EXPECT_TRUE(changed.IsNeedShowLater);
  EXPECT_EQ(teasers::TeaserStateProvider::GetTeaserStateAsync(*teaser.Teaser).Get().LaunchedCount, 4);
  // State and template are separate files, "3.tst" and "3.tml", each with its own provider, so
  // removing a teaser completely takes both calls.
  teasers::TeaserStateProvider::DeleteTeaserStatesAsync({teaser.Teaser}).Get();
  teasers::TeaserTemplateProvider::DeleteTeaserTemplatesAsync({teaser.Teaser}).Get();
  EXPECT_FALSE(fs::exists(Local("Teasers/3.tst")));
  EXPECT_FALSE(fs::exists(Local("Teasers/3.tml")));
}

}  // namespace
