// libcurl, loaded the first time a request needs it rather than when the program starts: the library
// and the twenty-odd libraries it brings (TLS, Kerberos, LDAP, ...) are a large share of what the
// dynamic loader does before main(), and the first window can be drawn without any of them.
// Only CurlTransfer uses it.
#pragma once

#include <curl/curl.h>

namespace tarvolin::platform::net::detail {

struct CurlLibrary {
  /// The loaded library (loaded on first use, any thread); throws HttpRequestException when libcurl
  /// cannot be loaded. The library stays loaded until the process ends.
  static const CurlLibrary& Get();

  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_free) free;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_wakeup) multi_wakeup;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_strerror) multi_strerror;
};

}  // namespace tarvolin::platform::net::detail
