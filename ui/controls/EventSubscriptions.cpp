/*
 * Keeps event tokens in a string-keyed map that hangs on each element through an attached property
 * and is created by the first Set. This is bookkeeping only: detaching the handler from its event
 * is left to the caller, who gets the token from Take.
 */
#include "ui/controls/EventSubscriptions.h"

namespace tarvolin::ui {

namespace {
using Tokens = std::map<std::string, platform::EventToken>;
const platform::ui::DependencyProperty* TokensProperty() {
  // The default is a null pointer because a default map would be one instance shared by all
  // elements.
  static auto p =
      platform::ui::DependencyProperty::RegisterAttached<std::shared_ptr<Tokens>, EventSubscriptions>(
          "ListenerEventTokens", std::shared_ptr<Tokens>());
  return p;
}
std::shared_ptr<Tokens> TokensOf(platform::ui::DependencyObject& target, bool create) {
  auto tokens = target.Get<std::shared_ptr<Tokens>>(TokensProperty());
  if (!tokens && create) {
    tokens = std::make_shared<Tokens>();
    target.SetValue(TokensProperty(), std::any(tokens));
  }
  return tokens;
}
}  // namespace

platform::EventToken EventSubscriptions::Get(platform::ui::DependencyObject& target, const std::string& key) {
  auto tokens = TokensOf(target, false);
  if (!tokens) return 0;
  auto found = tokens->find(key);
  return found == tokens->end() ? 0 : found->second;
}

// Overwrites a token already stored under the key, so Take the old one first if its handler still
// has to be removed.
void EventSubscriptions::Set(platform::ui::DependencyObject& target, const std::string& key,
                             platform::EventToken token) {
  (*TokensOf(target, true))[key] = token;
}

platform::EventToken EventSubscriptions::Take(platform::ui::DependencyObject& target,
                                              const std::string& key) {
  auto tokens = TokensOf(target, false);
  if (!tokens) return 0;
  auto found = tokens->find(key);
  if (found == tokens->end()) return 0;
  auto token = found->second;
  tokens->erase(found);
  return token;
}

}  // namespace tarvolin::ui
