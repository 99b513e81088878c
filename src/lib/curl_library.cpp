/*
 * Opens libcurl at run time and fills one table of function pointers for callers to use.
 * curl_library() runs load_curl() on its first call and keeps the outcome, so a failed load is
 * reported again by later calls, not retried.
 */
#include "lib/curl_library.hpp"

#include "lib/shared_library.hpp"

namespace korvenast {
namespace {

Result<const CurlLibrary*> load_curl() {
  auto library = SharedLibrary::open("libcurl.so.4");
  if (!library) return std::move(library).take_error();
  // Static because the returned pointer must stay valid after this function ends.
  static CurlLibrary curl;
  library->bind(curl.easy_init, "curl_easy_init")
      .bind(curl.easy_cleanup, "curl_easy_cleanup")
      .bind(curl.easy_setopt, "curl_easy_setopt")
      .bind(curl.easy_perform, "curl_easy_perform")
      .bind(curl.easy_getinfo, "curl_easy_getinfo")
      .bind(curl.easy_strerror, "curl_easy_strerror")
      .bind(curl.multi_init, "curl_multi_init")
      .bind(curl.multi_cleanup, "curl_multi_cleanup")
      .bind(curl.multi_add_handle, "curl_multi_add_handle")
      .bind(curl.multi_remove_handle, "curl_multi_remove_handle")
      .bind(curl.multi_perform, "curl_multi_perform")
      .bind(curl.multi_poll, "curl_multi_poll")
      .bind(curl.multi_wakeup, "curl_multi_wakeup")
      .bind(curl.multi_info_read, "curl_multi_info_read")
      .bind(curl.url, "curl_url")
      .bind(curl.url_cleanup, "curl_url_cleanup")
      .bind(curl.url_set, "curl_url_set")
      .bind(curl.url_get, "curl_url_get")
      .bind(curl.url_strerror, "curl_url_strerror")
      .bind(curl.free, "curl_free")
      .bind(curl.slist_append, "curl_slist_append")
      .bind(curl.slist_free_all, "curl_slist_free_all");
  if (auto complete = library->check(); !complete) return std::move(complete).take_error();
  decltype(&::curl_global_init) global_init = nullptr;
  library->bind(global_init, "curl_global_init");
  // Bound after check(), so its absence is tested here. libcurl needs this global start before any
  // handle is made.
  if (!global_init || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return fail("the HTTP client could not start");
  return &curl;
}

}  // namespace

const Result<const CurlLibrary*>& curl_library() {
  // C++ initialises a local static once: threads that arrive during the load wait for it and then
  // see the same result.
  static const Result<const CurlLibrary*> loaded = load_curl();
  return loaded;
}

}  // namespace korvenast
