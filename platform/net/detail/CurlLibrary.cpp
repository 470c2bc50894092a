/*
 * Opens libcurl at run time and fills a table of function pointers that callers use in place of
 * linked symbols. The first call of Get does the work inside the constructor of a function-local
 * static, which the language runs once even when several threads arrive together. Either the whole
 * table is handed out or an exception is thrown, so callers need not test single pointers.
 */
#include "platform/net/detail/CurlLibrary.h"

#include <dlfcn.h>

#include <string>

#include "platform/net/HttpRequestException.h"

namespace tarvolin::platform::net::detail {

namespace {

template <typename Function>
void Bind(void* library, Function& function, const char* name, std::string& missing) {
  // dlsym gives null for an unknown symbol; the name is then added to the list, so one error can
  // report them all, as in "curl_multi_poll, curl_multi_wakeup".
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function) missing += std::string(missing.empty() ? "" : ", ") + name;
}

}  // namespace

const CurlLibrary& CurlLibrary::Get() {
  // Built once; a failure is kept and reported to every caller.
  static const struct Loaded {
    CurlLibrary library{};
    std::string error;
    Loaded() {
      // The run-time library's name (the ABI's major version), never the unversioned development link.
      void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        // dlerror may return null, from which a std::string must not be built.
        const char* reason = dlerror();
        error = std::string("The HTTP library (libcurl) could not be loaded: ") + (reason ? reason : "not found");
        // The pointers stay null here, but Get throws on the stored error before it returns the
        // table.
        return;
      }
      std::string missing;
      auto& l = library;
      Bind(handle, l.global_init, "curl_global_init", missing);
      Bind(handle, l.easy_init, "curl_easy_init", missing);
      Bind(handle, l.easy_cleanup, "curl_easy_cleanup", missing);
      Bind(handle, l.easy_setopt, "curl_easy_setopt", missing);
      Bind(handle, l.easy_getinfo, "curl_easy_getinfo", missing);
      Bind(handle, l.easy_strerror, "curl_easy_strerror", missing);
      Bind(handle, l.free, "curl_free", missing);
      Bind(handle, l.slist_append, "curl_slist_append", missing);
      Bind(handle, l.slist_free_all, "curl_slist_free_all", missing);
      Bind(handle, l.url, "curl_url", missing);
      Bind(handle, l.url_cleanup, "curl_url_cleanup", missing);
      Bind(handle, l.url_get, "curl_url_get", missing);
      Bind(handle, l.url_set, "curl_url_set", missing);
      Bind(handle, l.multi_init, "curl_multi_init", missing);
      Bind(handle, l.multi_cleanup, "curl_multi_cleanup", missing);
      Bind(handle, l.multi_add_handle, "curl_multi_add_handle", missing);
      Bind(handle, l.multi_remove_handle, "curl_multi_remove_handle", missing);
      Bind(handle, l.multi_perform, "curl_multi_perform", missing);
      Bind(handle, l.multi_poll, "curl_multi_poll", missing);
      Bind(handle, l.multi_wakeup, "curl_multi_wakeup", missing);
      Bind(handle, l.multi_info_read, "curl_multi_info_read", missing);
      Bind(handle, l.multi_strerror, "curl_multi_strerror", missing);
      if (!missing.empty()) error = "The HTTP library (libcurl) is too old: it lacks " + missing + ".";
    }
  } loaded;
  // Thrown here and not in the constructor: an exception there would leave the static unbuilt, and
  // each later call would load the library again.
  if (!loaded.error.empty()) throw HttpRequestException(loaded.error);
  return loaded.library;
}

}  // namespace tarvolin::platform::net::detail
