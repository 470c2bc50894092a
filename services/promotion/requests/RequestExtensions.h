// RequestExtensions: how every promotion module runs a request: the service path becomes the link of
// the production or, on a test device, the test server (Constants), and the envelope of the exchange
// is returned, or first handed to a cacher that keeps the service's answer for offline use.
//
// The client is off while the server it would use has no valid http address (the production server
// without "PromotionServerDomain"; on a test device, the test server without
// "PromotionTestServerAddress"): nothing is sent and no cacher runs; the envelope carries the error
// NoServerMessage, and the first such request says so once on standard error.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/async/Task.h"
#include "services/promotion/requests/Request.h"

namespace tarvolin::services::promotion::requests {

/// Completes an envelope from what it keeps under a key: merges a fresh answer, or serves the kept one
/// when the exchange failed, and sets ResultAccessMode.
template <typename T>
class ICacher {
 public:
  virtual ~ICacher() = default;
  virtual platform::async::Task<> ProcessResponse(ResponsePtr<T> response, std::string cacheKey) = 0;
};

class RequestExtensions {
 public:
  static constexpr const char* NoServerMessage = "The promotion server has no address.";

  /// The production link of a service path ("http://{sub-domain}.{domain}/{path}"); the sub-domain is
  /// empty for a path not in the table.
  static std::string UrlResorve(const std::string& address);
  /// The test server link of a service path ("http://{address}:{port}/{path}").
  static std::string TestUrlResorve(const std::string& address);
  /// The link for this device, or nullopt while the client is off. Completes on a thread-pool thread.
  static platform::async::Task<std::optional<std::string>> GetRightLink(std::string address);

  /// Runs `request` against the service path `address`.
  template <typename T>
  static platform::async::Task<ResponsePtr<T>> ExecuteAsync(Request<T>& request, std::string address) {
    auto resolving = GetRightLink(std::move(address));
    return Run<T>(request, std::move(resolving), nullptr, {});
  }

  /// Like ExecuteAsync, then lets `cacher` complete the envelope (also one with an error); returns
  /// the same envelope as the cacher left it. A faulted exchange is passed on without the cacher.
  template <typename T, typename Cacher>
  static platform::async::Task<ResponsePtr<T>> GetResponseAsync(Request<T>& request, std::string address,
                                                                std::string cacheKey, std::shared_ptr<Cacher> cacher) {
    std::shared_ptr<ICacher<T>> keeper = std::move(cacher);
    auto resolving = GetRightLink(std::move(address));
    return Run<T>(request, std::move(resolving), std::move(keeper), std::move(cacheKey));
  }

 private:
  static void NoteClientOff();

  template <typename T>
  static platform::async::Task<ResponsePtr<T>> Run(Request<T>& request,
                                                   platform::async::Task<std::optional<std::string>> resolving,
                                                   std::shared_ptr<ICacher<T>> cacher, std::string cacheKey) {
    // The caller keeps `request` alive until this task completes, as with any awaited operation on it.
    auto link = co_await resolving;
    if (!link) {
      NoteClientOff();
      auto off = std::make_shared<Response<T>>();
      off->Error = RequestError{0, std::string(NoServerMessage)};
      co_return off;
    }
    auto executing = request.Execute(std::move(*link));
    auto response = co_await executing;
    if (cacher) {
      auto caching = cacher->ProcessResponse(response, std::move(cacheKey));
      co_await caching.ConfigureAwait(false);
    }
    co_return response;
  }
};

}  // namespace tarvolin::services::promotion::requests
