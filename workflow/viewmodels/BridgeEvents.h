// How the page view models attach to the engine bridge's four notifications and detach again: each
// Add returns the one call that detaches exactly that handler, whatever was added before or after
// it, so a page that goes leaves nothing of itself on the shared bridge. Handlers run on the thread
// the bridge raises on (an engine thread for progress and passwords).
#pragma once

#include <any>
#include <atomic>
#include <future>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "workflow/engine/ITarvolinProvider.h"

namespace tarvolin::workflow {

/// Detaches one handler; calling it twice does nothing more.
using BridgeUnsubscribe = std::function<void()>;

namespace detail {

/// Adds `handler` to the event `get(bridge)` when the bridge's notifications are events; otherwise
/// chains it behind the handler property (`get` / `set`) and detaches it by switching it off.
template <typename Bridge, typename Args, typename Get, typename Set>
BridgeUnsubscribe AddBridgeHandler(Bridge& bridge, std::function<void(const std::any&, const Args&)> handler,
                                   Get get, Set set) {
  if constexpr (requires { get(bridge).Add(handler); }) {
    auto token = get(bridge).Add(std::move(handler));
    auto done = std::make_shared<std::atomic<bool>>(false);
    return [&bridge, get, token, done] {
      if (!done->exchange(true)) get(bridge).Remove(token);
    };
  } else {
    auto active = std::make_shared<std::atomic<bool>>(true);
    auto previous = get(bridge);
    set(bridge, [previous, active, handler = std::move(handler)](const std::any& sender, const Args& args) {
      if (previous) previous(sender, args);
      if (active->load()) handler(sender, args);
    });
    return [active] { active->store(false); };
  }
}

}  // namespace detail

template <typename Bridge>
BridgeUnsubscribe AddArchivePassword(Bridge& bridge,
                                     std::function<void(const std::any&, const PasswordEventArgs&)> handler) {
  return detail::AddBridgeHandler(
      bridge, std::move(handler), [](auto& b) -> decltype(auto) { return b.ArchivePassword(); },
      [](auto& b, auto h) {
        if constexpr (requires { b.SetArchivePassword(h); }) b.SetArchivePassword(h);
      });
}

template <typename Bridge>
BridgeUnsubscribe AddOpenArchiveErrorOccurred(
    Bridge& bridge, std::function<void(const std::any&, const platform::EventArgs&)> handler) {
  return detail::AddBridgeHandler(
      bridge, std::move(handler), [](auto& b) -> decltype(auto) { return b.OpenArchiveErrorOccurred(); },
      [](auto& b, auto h) {
        if constexpr (requires { b.SetOpenArchiveErrorOccurred(h); }) b.SetOpenArchiveErrorOccurred(h);
      });
}

template <typename Bridge>
BridgeUnsubscribe AddArchiveProgress(Bridge& bridge,
                                     std::function<void(const std::any&, const ArchiveProgressEventArgs&)> handler) {
  return detail::AddBridgeHandler(
      bridge, std::move(handler), [](auto& b) -> decltype(auto) { return b.ArchiveProgress(); },
      [](auto& b, auto h) {
        if constexpr (requires { b.SetArchiveProgress(h); }) b.SetArchiveProgress(h);
      });
}

template <typename Bridge>
BridgeUnsubscribe AddPackingProgressChanged(
    Bridge& bridge, std::function<void(const std::any&, const ArchiveProgressEventArgs&)> handler) {
  return detail::AddBridgeHandler(
      bridge, std::move(handler), [](auto& b) -> decltype(auto) { return b.PackingProgressChanged(); },
      [](auto& b, auto h) {
        if constexpr (requires { b.SetPackingProgressChanged(h); }) b.SetPackingProgressChanged(h);
      });
}

/// Completes the engine's password request with `text`; an already answered request stays as it is.
template <typename Args = PasswordEventArgs>
void AnswerPassword(const Args& args, std::string text) {
  if constexpr (requires { args.PasswordTaskSource.TrySetResult(std::move(text)); }) {
    args.PasswordTaskSource.TrySetResult(std::move(text));
  } else {
    try {
      args.PasswordTaskSource->set_value(std::move(text));
    } catch (const std::future_error&) {
      // Answered already.
    }
  }
}

}  // namespace tarvolin::workflow
