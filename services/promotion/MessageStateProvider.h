// The stored state of each message: "Messages/{Rate|Update|System}/{Id}.mst" in the local folder, by
// the message's Type. Only messages that ask for caching keep a state; the others always read as a new
// state and are never written. Files are replaced atomically and each path has one lock (StateFiles).
#pragma once

#include <functional>
#include <string>

#include "platform/async/Task.h"
#include "services/promotion/Models.h"

namespace tarvolin::services::promotion {

class MessageStateProvider {
 public:
  /// The state file's path; ArgumentOutOfRangeException "Type" for a kind outside the table.
  static std::string MakeFilePath(const models::MessageResponse& message);
  static platform::async::Task<models::MessageState> GetMessageStateAsync(const models::MessageResponse& message);
  static platform::async::Task<> SaveMessageStateAsync(const models::MessageResponse& message, models::MessageState state);
  /// Reads, changes and writes the state as one step under the file's lock; a message without caching
  /// gets `change` on a new state, which is not written. The result is the changed state.
  static platform::async::Task<models::MessageState> UpdateMessageStateAsync(
      const models::MessageResponse& message, std::function<void(models::MessageState&)> change);
  /// Removes the state files of `messages`, whatever their caching; missing files are no failure.
  static platform::async::Task<> DeleteMessageStatesAsync(const models::MessageList& messages);
};

}  // namespace tarvolin::services::promotion
