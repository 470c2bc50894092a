/*
 * Runs one HTTP request to its end on the calling thread, through a curl easy handle driven by a
 * multi handle of its own. PerformTransfer sets the options, then alternates between letting curl
 * work and sleeping in poll, while the callbacks collect header lines and body in a ReceiveState
 * on its stack. Other threads stop a transfer through its TransferControl, which stores a reason
 * and wakes the poll; the loop sees the reason and the function turns it into an exception. A
 * process-wide set of attached controls lets StopAllTransfers reach the running transfers and, if
 * asked, refuse later ones.
 */
#include "platform/net/detail/CurlTransfer.h"

#include <cctype>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/net/HttpRequestException.h"
#include "platform/net/detail/CurlLibrary.h"

namespace tarvolin::platform::net::detail {

namespace {

const CurlLibrary& Curl() { return CurlLibrary::Get(); }

void EnsureCurlInitialized() {
  // If the callable throws, call_once leaves the flag unset, so the next request tries the
  // initialisation again.
  static std::once_flag once;
  std::call_once(once, [] {
    if (Curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw HttpRequestException("The HTTP library could not be initialised.");
  });
}

// The deleters below give curl's handles and lists to unique_ptr, so each exception thrown during
// preparation still frees them. unique_ptr does not call a deleter for a null pointer.
struct EasyDeleter {
  void operator()(CURL* easy) const { Curl().easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { Curl().multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { Curl().url_cleanup(url); }
};

std::string Trim(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return HttpHeaders::NameEquals(n, name); });
}

// What the callbacks gather for one transfer. curl holds a plain pointer to it, so it must stay in
// place until the transfer has ended.
struct ReceiveState {
  HttpResponseMessage response;
  std::vector<HttpHeaders::Entry> headers;
  std::vector<std::uint8_t> body;
  std::size_t maxBody = 0;
  bool tooLarge = false;
};

// curl calls this once for each complete header line, which is not NUL-terminated. Returning the
// full length means "go on"; another count would abort the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<ReceiveState*>(user);
  const std::size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim answer (100 Continue) or a redirect came first; only the last
    // answer's lines count.
    state->headers.clear();
    auto firstSpace = line.find(' ');
    // The phrase is what follows the second space: in "HTTP/1.1 404 Not Found" the spaces are at 8
    // and 12, leaving "Not Found". HTTP/2 sends no phrase, so the result is empty.
    auto secondSpace = firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
    state->response.SetReasonPhrase(secondSpace == std::string_view::npos ? std::string() : Trim(line.substr(secondSpace + 1)));
    return length;
  }
  // The blank line that ends a header block also arrives here.
  if (Trim(line).empty()) return length;
  auto& headers = state->headers;
  if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
    headers.back().second += " " + Trim(line);  // an obsolete folded continuation line
    return length;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;  // not a header line; ignore it
  // Only the first colon separates, so a value such as "10:30" keeps its own.
  headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  return length;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<ReceiveState*>(user);
  const std::size_t length = size * count;
  // Tested before copying, so the buffer never grows past the limit: with 8 bytes held and a limit
  // of 10, 2 more fit and 3 stop the transfer. curl decodes before it calls this, so the limit
  // applies to the decompressed size.
  if (state->body.size() + length > state->maxBody) {
    state->tooLarge = true;
    return 0;  // any count other than `length` aborts the transfer
  }
  state->body.insert(state->body.end(), data, data + length);
  return length;
}

// The value passes through a C variadic call without conversion, so its type must be the one curl
// reads for the option: a long option needs 1L, not 1.
void SetOption(CURL* easy, CURLoption option, auto value) {
  CURLcode code = Curl().easy_setopt(easy, option, value);
  if (code != CURLE_OK)
    throw HttpRequestException(std::string("The HTTP request could not be prepared: ") + Curl().easy_strerror(code));
}

// The header lines in the order they go out: default lines the request does not override, the
// request's lines, then the content's. Lines curl would add on its own, unasked, are suppressed.
std::unique_ptr<curl_slist, ListDeleter> BuildHeaderList(const HttpRequestMessage& request, const TransferOptions& options) {
  std::vector<HttpHeaders::Entry> lines;
  // A default gives way when either the request or its content has a line of that name, whatever
  // its case; otherwise both lines would be sent.
  for (const auto& entry : options.defaultHeaders)
    if (!request.Headers().Contains(entry.first) &&
        !(request.Content() && request.Content()->Headers().Contains(entry.first)))
      lines.push_back(entry);
  for (const auto& entry : request.Headers()) lines.push_back(entry);
  if (request.Content())
    for (const auto& entry : request.Content()->Headers()) lines.push_back(entry);

  auto has = [&](std::string_view name) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& e) { return HttpHeaders::NameEquals(e.first, name); });
  };
  std::unique_ptr<curl_slist, ListDeleter> list;
  auto append = [&](const std::string& text) {
    // curl copies the text, so a temporary string is fine. On failure the old list is untouched
    // and still owned by `list`, which frees it.
    curl_slist* next = Curl().slist_append(list.get(), text.c_str());
    if (next == nullptr) throw HttpRequestException("The HTTP request could not be prepared: out of memory.");
    // Ownership is released first because slist_append normally returns the same head again; reset
    // alone would free the list just extended.
    list.release();
    list.reset(next);
  };
  for (const auto& [name, value] : lines) {
    // The length is always the body's own; a stated one could only contradict it.
    if (IsOneOf(name, {"Content-Length", "Transfer-Encoding"})) continue;
    append(value.empty() ? name + ";" : name + ": " + value);  // "Name;" is curl's form of an empty value
  }
  if (!has("Accept")) append("Accept:");
  if (!has("Expect")) append("Expect:");
  if (!has("Content-Type")) append("Content-Type:");
  return list;
}

}  // namespace

// The first reason is kept, so a timeout after a cancellation changes nothing. The wakeup is sent
// under the lock because Attach(nullptr) needs the same lock before the multi handle is destroyed;
// the handle therefore cannot vanish during the call. If nothing is attached yet, the stored
// reason alone keeps the transfer loop from starting.
void TransferControl::Stop(StopReason reason) {
  std::lock_guard lock(mutex_);
  if (reason_ != StopReason::None) return;
  reason_ = reason;
  if (multi_ != nullptr) Curl().multi_wakeup(static_cast<CURLM*>(multi_));
}

TransferControl::StopReason TransferControl::Reason() {
  std::lock_guard lock(mutex_);
  return reason_;
}

namespace {

// The transfers running now, so that quitting can stop them all. Never destroyed: a transfer on a pool
// thread may still detach while exit tears the statics down.
struct LiveTransfers {
  std::mutex mutex;
  std::set<TransferControl*> controls;
  // While set, Attach leaves new transfers out of the set and cancels them.
  bool closed = false;
};

LiveTransfers& Live() {
  static auto* live = new LiveTransfers;
  return *live;
}

}  // namespace

// Called with the multi handle once the transfer is ready, and with null before that handle is
// destroyed. Detaching removes the control from the set, so no pointer to it remains there once
// PerformTransfer has returned.
void TransferControl::Attach(void* multiHandle) {
  bool refused = false;
  {
    // The set's lock before the control's, as in StopAllTransfers.
    std::lock_guard lock(Live().mutex);
    if (multiHandle == nullptr)
      Live().controls.erase(this);
    else if (Live().closed)
      refused = true;
    else
      Live().controls.insert(this);
  }
  {
    std::lock_guard lock(mutex_);
    multi_ = multiHandle;
  }
  // Stop takes mutex_ itself, so it can only run after the block above has released it. The
  // transfer loop then finds the reason at its first check.
  if (refused) Stop(StopReason::Canceled);
}

// The set's lock is held throughout, so no control can detach, and perhaps be destroyed, while its
// pointer is in use. Passing false stops the running transfers but lets new ones start, even after
// an earlier call with true.
void StopAllTransfers(bool refuseNew) {
  std::lock_guard lock(Live().mutex);
  Live().closed = refuseNew;
  for (auto* control : Live().controls) control->Stop(TransferControl::StopReason::Canceled);
}

void CheckRequestUri(const std::string& uri) {
  EnsureCurlInitialized();
  std::unique_ptr<CURLU, UrlDeleter> url(Curl().url());
  if (!url) throw HttpRequestException("The HTTP request could not be prepared: out of memory.");
  // With no flags set, curl does not guess a missing scheme, so an address such as "host/path" is
  // refused.
  if (Curl().url_set(url.get(), CURLUPART_URL, uri.c_str(), 0) != CURLUE_OK)
    throw ArgumentException("'" + uri + "' is not a valid absolute address.", "requestUri");
  char* scheme = nullptr;
  if (Curl().url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
    throw ArgumentException("'" + uri + "' has no scheme.", "requestUri");
  // Copied so that curl's string can be freed before the check below may throw.
  std::string schemeText(scheme);
  Curl().free(scheme);
  if (schemeText != "http" && schemeText != "https")
    throw ArgumentException("Only http and https addresses can be requested, not '" + uri + "'.", "requestUri");
}

// Blocks until the transfer completes, fails or is stopped. The request must stay alive and
// unchanged meanwhile, since curl reads the body straight from it.
HttpResponseMessage PerformTransfer(const HttpRequestMessage& request, const TransferOptions& options,
                                    TransferControl& control) {
  EnsureCurlInitialized();
  std::unique_ptr<CURL, EasyDeleter> easy(Curl().easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(Curl().multi_init());
  if (!easy || !multi) throw HttpRequestException("The HTTP request could not be prepared: out of memory.");

  ReceiveState state;
  state.maxBody = options.maxResponseContentBufferSize;
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  SetOption(e, CURLOPT_URL, request.RequestUri().c_str());
  SetOption(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A secure request stays secure: a redirect from https to plain http is not followed, so neither
  // the body nor the headers are sent again in clear text.
  std::string scheme = request.RequestUri().substr(0, 8);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool secure = scheme == "https://";
  SetOption(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  if (!options.trustedCertificatesFile.empty()) SetOption(e, CURLOPT_CAINFO, options.trustedCertificatesFile.c_str());
  // Keeps curl from using signals, which act on the whole process and do not suit transfers on
  // several threads.
  SetOption(e, CURLOPT_NOSIGNAL, 1L);
  // Loopback hosts are reached directly even when the environment names a proxy.
  SetOption(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  SetOption(e, CURLOPT_ERRORBUFFER, errorText);
  SetOption(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  SetOption(e, CURLOPT_HEADERDATA, &state);
  SetOption(e, CURLOPT_WRITEFUNCTION, &OnBody);
  SetOption(e, CURLOPT_WRITEDATA, &state);
  SetOption(e, CURLOPT_FOLLOWLOCATION, options.allowAutoRedirect ? 1L : 0L);
  SetOption(e, CURLOPT_MAXREDIRS, static_cast<long>(options.maxAutomaticRedirections));
  // Makes curl both send Accept-Encoding and decode the body before OnBody sees it.
  if (options.automaticDecompression) SetOption(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");

  const std::string& method = request.Method().Method();
  const auto& content = request.Content();
  if (method == "HEAD") {
    // Tells curl not to wait for a body; sending only the word HEAD would leave it waiting for the
    // announced length. Content set on the request is not sent.
    SetOption(e, CURLOPT_NOBODY, 1L);
  } else if (method == "GET" && !content) {
    SetOption(e, CURLOPT_HTTPGET, 1L);
  } else {
    static const std::uint8_t empty = 0;
    const std::uint8_t* data = content && !content->Bytes().empty() ? content->Bytes().data() : &empty;
    const curl_off_t size = content ? static_cast<curl_off_t>(content->Bytes().size()) : 0;
    if (content || method == "POST") {
      // With an explicit size the body may contain NUL bytes; curl would otherwise measure it with
      // strlen.
      SetOption(e, CURLOPT_POSTFIELDSIZE_LARGE, size);
      SetOption(e, CURLOPT_POSTFIELDS, data);
    }
    // This replaces only the method word. A PUT with content is sent like a POST under the name
    // PUT, and a DELETE without content like a GET under the name DELETE.
    if (method != "POST") SetOption(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // curl keeps only the pointer to the list, so it has to live until the transfer is over.
  auto headerList = BuildHeaderList(request, options);
  SetOption(e, CURLOPT_HTTPHEADER, headerList.get());

  if (Curl().multi_add_handle(multi.get(), e) != CURLM_OK)
    throw HttpRequestException("The HTTP request could not be started.");
  // From here on another thread can wake the poll below. A stop that came earlier is already
  // stored and ends the loop before anything is sent.
  control.Attach(multi.get());
  CURLcode result = CURLE_OK;
  bool finished = false;
  while (control.Reason() == TransferControl::StopReason::None) {
    int running = 0;
    // Does what can be done without waiting. The callbacks run inside this call, on this thread,
    // so `state` needs no lock.
    CURLMcode code = Curl().multi_perform(multi.get(), &running);
    if (code != CURLM_OK) {
      // Detach first: the exception destroys the multi handle, and Stop must not wake it
      // afterwards.
      control.Attach(nullptr);
      Curl().multi_remove_handle(multi.get(), e);
      throw HttpRequestException(std::string("The HTTP transfer failed: ") + Curl().multi_strerror(code));
    }
    if (running == 0) {
      int queued = 0;
      // multi_perform reports only trouble with the multi handle itself; the outcome of the
      // request comes in the DONE message.
      while (CURLMsg* message = Curl().multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      finished = true;
      break;
    }
    // Sleeps until a socket is ready, a wakeup comes or 1000 ms pass. curl remembers a wakeup sent
    // before the poll begins, so a stop between the loop's check and this line still ends the wait
    // at once.
    Curl().multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
  }
  control.Attach(nullptr);
  Curl().multi_remove_handle(multi.get(), e);

  // Read again after detaching, so a stop that arrives just as the transfer completes still takes
  // precedence over its result.
  switch (control.Reason()) {
    case TransferControl::StopReason::Canceled: throw OperationCanceledException();
    case TransferControl::StopReason::TimedOut:
      throw TimeoutException("The request to " + request.RequestUri() + " did not complete within " + options.timeoutText + ".");
    case TransferControl::StopReason::None: break;
  }
  if (!finished) throw HttpRequestException("The HTTP transfer ended without a result.");
  // Tested before `result`, because the abort by OnBody would otherwise appear as a general write
  // error.
  if (state.tooLarge)
    throw HttpRequestException("The answer from " + request.RequestUri() + " is larger than the " +
                               std::to_string(options.maxResponseContentBufferSize) + " bytes accepted.");
  // The code curl gives when a redirect leads to a protocol that CURLOPT_REDIR_PROTOCOLS_STR does
  // not allow.
  if (result == CURLE_UNSUPPORTED_PROTOCOL && secure) {
    throw HttpRequestException("The request to " + request.RequestUri() +
                               " was redirected from a secure address to an insecure one; the redirect was "
                               "not followed.");
  }
  if (result != CURLE_OK) {
    // curl fills the buffer only when it has details; the general text for the code serves
    // otherwise.
    std::string detail = errorText[0] != '\0' ? std::string(errorText) : std::string(Curl().easy_strerror(result));
    throw HttpRequestException("The request to " + request.RequestUri() + " failed: " + detail);
  }

  long status = 0;
  Curl().easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  char* effectiveUrl = nullptr;
  // This string belongs to the easy handle: it is copied below and, unlike the scheme in
  // CheckRequestUri, must not be freed.
  Curl().easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  state.response.SetStatusCode(static_cast<int>(status));
  state.response.SetRequestUri(effectiveUrl != nullptr ? effectiveUrl : request.RequestUri());
  for (auto& [name, value] : state.headers) state.response.Headers().AddUnchecked(std::move(name), std::move(value));
  if (options.automaticDecompression) {
    auto encoding = state.response.Headers().TryGetValue("Content-Encoding");
    // The words are looked for anywhere in the value, so "x-gzip" matches too.
    if (encoding && (encoding->find("gzip") != std::string::npos || encoding->find("deflate") != std::string::npos)) {
      state.response.Headers().Remove("Content-Encoding");
      state.response.Headers().Remove("Content-Length");
    }
  }
  state.response.SetContent(std::move(state.body));
  // A member of a local is not moved implicitly on return; without std::move the whole body would
  // be copied.
  return std::move(state.response);
}

}  // namespace tarvolin::platform::net::detail
