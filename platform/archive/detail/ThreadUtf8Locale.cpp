/*
 * Installs the first UTF-8 locale the system offers on the calling thread alone; when none exists,
 * the thread's locale stays untouched.
 */
#include "platform/archive/detail/ThreadUtf8Locale.h"

#include <initializer_list>

namespace tarvolin::platform::archive::detail {

ThreadUtf8Locale::ThreadUtf8Locale() {
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    utf8_ = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (utf8_ != nullptr) break;
  }
  if (utf8_ != nullptr) previous_ = ::uselocale(utf8_);
}

// Must run on the constructing thread, since uselocale acts per thread.
ThreadUtf8Locale::~ThreadUtf8Locale() {
  if (utf8_ == nullptr) return;
  ::uselocale(previous_);
  ::freelocale(utf8_);
}

}  // namespace tarvolin::platform::archive::detail
