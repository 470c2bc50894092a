/*
 * Keeps one process-wide table of default styles by key, with lookups and registrations serialized
 * by its mutex.
 */
#include "platform/ui/Style.h"

#include <map>
#include <mutex>

namespace tarvolin::platform::ui {

namespace {
struct DefaultStyles {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Style>> styles;
};
DefaultStyles& TheDefaultStyles() {
  static DefaultStyles styles;
  return styles;
}
}  // namespace

std::shared_ptr<Style> Style::DefaultStyleFor(const std::string& key) {
  auto& defaults = TheDefaultStyles();
  std::lock_guard lock(defaults.mutex);
  auto found = defaults.styles.find(key);
  // The shared pointer is copied under the lock, so a style already handed out outlives its
  // replacement in the table.
  return found == defaults.styles.end() ? nullptr : found->second;
}

void Style::RegisterDefaultStyle(const std::string& key, std::shared_ptr<Style> style) {
  auto& defaults = TheDefaultStyles();
  std::lock_guard lock(defaults.mutex);
  // Registering a key again replaces its earlier style.
  defaults.styles[key] = std::move(style);
}

}  // namespace tarvolin::platform::ui
