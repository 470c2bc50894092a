/*
 * Maps a message to its state file and passes reads, writes, updates and deletions on to
 * StateFiles. Messages that ask for no caching are answered here with a new state or a completed
 * task and do not touch a file; deletion alone ignores that setting. The methods are plain
 * functions that return tasks, not coroutines, so a message kind without a folder throws at the
 * call itself and not through the task.
 */
#include "services/promotion/MessageStateProvider.h"

#include "platform/core/Exceptions.h"
#include "services/promotion/StateFiles.h"
#include "services/promotion/requests/Constants.h"

namespace tarvolin::services::promotion {

std::string MessageStateProvider::MakeFilePath(const models::MessageResponse& message) {
  switch (message.Type) {
    case models::MessageType::Rate: return StateFiles::PathOf(Constants::RatePathFormat, message.Id);
    case models::MessageType::Update: return StateFiles::PathOf(Constants::UpdatePathFormat, message.Id);
    case models::MessageType::System: return StateFiles::PathOf(Constants::SystemPathFormat, message.Id);
  }
  // The switch has no default, so a number outside the three kinds ends up here.
  throw platform::ArgumentOutOfRangeException("Type", "The message kind has no state folder.");
}

platform::async::Task<models::MessageState> MessageStateProvider::GetMessageStateAsync(const models::MessageResponse& message) {
  if (!message.IsNeedCache()) return platform::async::Task<models::MessageState>::FromResult(models::MessageState{});
  // The path is built before the task is returned, so this method does not use the message after
  // it returns.
  return StateFiles::ReadStateAsync<models::MessageState>(MakeFilePath(message));
}

platform::async::Task<> MessageStateProvider::SaveMessageStateAsync(const models::MessageResponse& message, models::MessageState state) {
  if (!message.IsNeedCache()) return platform::async::CompletedTask();
  return StateFiles::WriteStateAsync(MakeFilePath(message), std::move(state));
}

platform::async::Task<models::MessageState> MessageStateProvider::UpdateMessageStateAsync(
    const models::MessageResponse& message, std::function<void(models::MessageState&)> change) {
  if (!message.IsNeedCache()) {
    models::MessageState state;
    // The change runs at once on the calling thread, and the caller still gets its result although
    // nothing is stored.
    change(state);
    return platform::async::Task<models::MessageState>::FromResult(state);
  }
  return StateFiles::UpdateStateAsync<models::MessageState>(MakeFilePath(message), std::move(change));
}

platform::async::Task<> MessageStateProvider::DeleteMessageStatesAsync(const models::MessageList& messages) {
  // All paths are built before anything is deleted, so one message of an unknown kind throws while
  // every file is still in place. Caching is not checked, which also removes a state written while
  // the message still asked for it.
  std::vector<std::string> paths;
  for (const auto& message : messages)
    if (message) paths.push_back(MakeFilePath(*message));
  return StateFiles::DeleteAllAsync(std::move(paths));
}

}  // namespace tarvolin::services::promotion
