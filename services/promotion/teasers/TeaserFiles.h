// The files each kept teaser has in the local folder: its state ("Teasers/{Id}.tst") and its template
// ("Teasers/{Id}.tml"). A teaser that does not ask for caching has none: its state reads as new, its
// template as empty text, and nothing is written for it. Files are replaced atomically and each path
// has one lock (StateFiles).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "services/promotion/Models.h"

namespace tarvolin::services::promotion::teasers {

using TeaserList = std::vector<std::shared_ptr<models::Teaser>>;

class TeaserStateProvider {
 public:
  static std::string MakeFilePath(const models::Teaser& teaser);
  static platform::async::Task<models::TeaserState> GetTeaserStateAsync(const models::Teaser& teaser);
  static platform::async::Task<> SaveTeaserStateAsync(const models::Teaser& teaser, models::TeaserState state);
  /// Reads, changes and writes the state as one step under the file's lock; the result is the changed
  /// state (not written for a teaser without caching).
  static platform::async::Task<models::TeaserState> UpdateTeaserStateAsync(const models::Teaser& teaser,
                                                                            std::function<void(models::TeaserState&)> change);
  static platform::async::Task<> DeleteTeaserStatesAsync(const TeaserList& teasers);
};

class TeaserTemplateProvider {
 public:
  /// Templates may be as large as an answer of the server.
  static constexpr std::size_t MaxTemplateSize = 4u * 1024u * 1024u;

  static std::string MakeFilePath(const models::Teaser& teaser);
  /// The kept template text; empty when there is none (or the teaser is not kept).
  static platform::async::Task<std::string> GetTeaserTemplateAsync(const models::Teaser& teaser);
  /// Keeps the entry's template text; an empty text leaves an empty file, which reads as no template.
  static platform::async::Task<> SaveTeaserTemplateAsync(const models::TeaserResponse& teaser);
  static platform::async::Task<> DeleteTeaserTemplatesAsync(const TeaserList& teasers);
};

}  // namespace tarvolin::services::promotion::teasers
