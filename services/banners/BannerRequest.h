// The banner library's own small HTTP layer: a request that starts with the process's seven
// identification headers, one exchange with the banner server per Execute, a JSON parser, and the
// sender that puts the toolkit's cache in front of a request by data-access mode. Every outcome of an
// exchange is a value in the envelope, never an exception: no answer at all (unreachable, broken,
// silent for 60 seconds, over 4 MiB) is NetworkError, another status than 2xx is ServiceError with the
// reason phrase, an empty body EmptyStream and a body that does not read ParsingError.
//
// Its types repeat the promotion client's short names; they are separate types in this namespace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/cache/CacheProvider.h"
#include "platform/async/Task.h"
#include "services/common/ParametersCollection.h"
#include "services/common/ServiceJson.h"

namespace tarvolin::services::banners {

enum class DataAccessMode : std::int32_t { Cache = 0, CacheOrServer = 1, ServerOrCache = 2, Server = 3 };

enum class ErrorType : std::int32_t {
  ParsingError = 0,
  NetworkError = 1,
  ServiceError = 2,
  EmptyStream = 3,
  InvalidApplicationId = 4,
  OperationTimedOut = 5,
  InvalidInput = 6
};

struct RequestError {
  banners::ErrorType ErrorType = ErrorType::NetworkError;
  std::optional<std::string> ErrorMessage;
};

template <typename T>
struct Response {
  /// Null when there is none.
  std::shared_ptr<T> Result;
  std::optional<RequestError> Error;
  DataAccessMode Source = DataAccessMode::Server;
  bool IsSuccess() const noexcept { return !Error.has_value(); }
};

using ParametersCollection = common::ParametersCollection;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// What one exchange brought back; internal to the layer.
struct ExchangeAnswer {
  bool Answered = false;
  int StatusCode = 0;
  std::string ReasonPhrase;
  std::string Body;
};

struct RequestState {
  std::string Link;
  std::string ParametersData;
  std::string Method;
};

template <typename T>
class Parser {
 public:
  virtual ~Parser() = default;
  virtual Response<T> Parse(const ExchangeAnswer& answer) = 0;
};

/// The JSON of T: "null" is a success without result, an empty body EmptyStream, anything that does
/// not read ParsingError.
template <typename T>
class BannerParser : public Parser<T> {
 public:
  Response<T> Parse(const ExchangeAnswer& answer) override {
    Response<T> response;
    if (!answer.Answered || answer.Body.empty()) {
      response.Error = RequestError{ErrorType::EmptyStream, std::nullopt};
      return response;
    }
    try {
      if (IsNull(answer.Body)) return response;
      response.Result = std::make_shared<T>(common::ServiceJson::Read<T>(answer.Body));
    } catch (const std::exception&) {
      response.Result = nullptr;
      response.Error = RequestError{ErrorType::ParsingError, std::nullopt};
    }
    return response;
  }

 private:
  static bool IsNull(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    auto last = text.find_last_not_of(" \t\r\n");
    return first != std::string::npos && text.compare(first, last - first + 1, "null") == 0;
  }
};

/// The process-wide part of every request: its identification headers and the exchange.
class RequestCore {
 public:
  static constexpr int TimeoutSeconds = 60;
  static constexpr const char* Undefined = "Undefined";
  static constexpr const char* WindowsVersion = "Windows 10";

  /// Fills the default headers once per process (safe from several threads at once).
  static void InitializeDefaultHeaders();
  /// The default headers in their order; filled first when they are not yet.
  static HeaderList DefaultHeaders();
  /// Forgets the default headers so the next request reads the machine again, from `sysRoot` (tests).
  static void ResetDefaultHeaders(std::filesystem::path sysRoot = "/sys");
  /// The two-letter code of the user's home region.
  static std::string GetRightRegion();

  /// One exchange; completes on a thread-pool thread and never faults.
  static platform::async::Task<ExchangeAnswer> SendAsync(std::string method, std::string link, HeaderList headers,
                                                         std::optional<std::string> body, std::string contentType);
};

template <typename T>
class Request {
 public:
  Request() : Headers(RequestCore::DefaultHeaders()) {}

  ParametersCollection Parameters;
  /// "GET" or "POST".
  std::string Method = "GET";
  /// The JSON text of a POST body; absent by default.
  std::optional<std::string> PostContent;
  std::string PostContentType;
  std::shared_ptr<banners::Parser<T>> Parser;
  /// Starts as a copy of the default headers.
  HeaderList Headers;

  /// Sets `name` (replacing a value already there).
  void SetHeader(const std::string& name, std::string value) {
    for (auto& [key, old] : Headers)
      if (key == name) {
        old = std::move(value);
        return;
      }
    Headers.emplace_back(name, std::move(value));
  }
  template <typename U>
  void SetPostContent(const U& content) {
    PostContent = common::ServiceJson::Write(content);
  }
  const std::optional<RequestState>& State() const { return state_; }

  /// One exchange against `link`; see above.
  platform::async::Task<Response<T>> Execute(std::string link) {
    RequestState state{std::move(link), {}, Method};
    state.ParametersData = BuildParametersData(state.Link);
    state_ = state;
    auto parser = Parser;
    auto sending = RequestCore::SendAsync(Method, state.Link + state.ParametersData, Headers,
                                          Method == "POST" ? PostContent : std::nullopt, PostContentType);
    return Finish(std::move(sending), std::move(parser));
  }

 private:
  std::string BuildParametersData(std::string& link) const {
    if (Parameters.Count() == 0) return {};
    std::string text;
    if (link.find('?') != std::string::npos) {
      text = "&";
    } else {
      if (!link.empty() && link.back() == '/') link.pop_back();
      text = "?";
    }
    for (const auto& [key, value] : Parameters)
      if (!value.empty()) text += key + "=" + ParametersCollection::EscapeDataString(value) + "&";
    text.pop_back();
    return text;
  }

  static platform::async::Task<Response<T>> Finish(platform::async::Task<ExchangeAnswer> sending,
                                                  std::shared_ptr<banners::Parser<T>> parser) {
    auto answer = co_await sending.ConfigureAwait(false);
    Response<T> response;
    if (!answer.Answered) {
      response.Error = RequestError{ErrorType::NetworkError, std::nullopt};
    } else if (answer.StatusCode >= 200 && answer.StatusCode <= 299) {
      if (parser) response = parser->Parse(answer);
    } else {
      response.Error = RequestError{ErrorType::ServiceError, answer.ReasonPhrase};
    }
    co_return response;
  }

  std::optional<RequestState> state_;
};

namespace detail {
template <typename T, typename = void>
struct HasSize : std::false_type {};
template <typename T>
struct HasSize<T, std::void_t<decltype(std::declval<const T&>().size())>> : std::true_type {};
}  // namespace detail

/// A request with the toolkit's cache in front, by mode:
///   Cache: the cached value only; CacheOrServer: the cached value while fresh, else the server;
///   ServerOrCache: the server first; Server: the server only, the cache untouched.
/// A server's answer is cached on success (not in Server mode). When the server fails, a cached value
/// that is present (and, for a collection, not empty) is returned with Source Cache and no error.
class RequestSender {
 public:
  template <typename T>
  static platform::async::Task<Response<T>> Execute(DataAccessMode mode, std::string cacheKey,
                                                    std::shared_ptr<Request<T>> request, std::string link,
                                                    foundation::cache::CacheProvider& cache) {
    Response<T> response;
    if (mode != DataAccessMode::Server) {
      auto reading = cache.ReadFromCache<std::shared_ptr<T>>(cacheKey);
      response.Result = co_await reading.ConfigureAwait(false);
    }
    if (mode == DataAccessMode::Cache) {
      response.Source = mode;
      co_return response;
    }
    if (mode == DataAccessMode::CacheOrServer && response.Result) {
      auto checking = cache.IsExpired(cacheKey);
      if (!co_await checking.ConfigureAwait(false)) {
        response.Source = mode;
        co_return response;
      }
    }
    auto executing = request->Execute(std::move(link));
    auto server = co_await executing.ConfigureAwait(false);
    if (server.IsSuccess()) {
      response.Result = server.Result;
      if (mode != DataAccessMode::Server) {
        // A cache that can't be written costs the next start a request, nothing more.
        try {
          auto writing = cache.WriteIntoCache<std::shared_ptr<T>>(cacheKey, server.Result);
          co_await writing.ConfigureAwait(false);
        } catch (const std::exception&) {
        }
      }
    } else if (mode != DataAccessMode::Server && Usable(response.Result)) {
      mode = DataAccessMode::Cache;
    } else {
      response = std::move(server);
    }
    response.Source = mode;
    co_return response;
  }

 private:
  template <typename T>
  static bool Usable(const std::shared_ptr<T>& value) {
    if (!value) return false;
    if constexpr (detail::HasSize<T>::value) return value->size() > 0;
    return true;
  }
};

}  // namespace tarvolin::services::banners
