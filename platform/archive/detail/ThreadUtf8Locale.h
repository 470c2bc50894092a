// Puts the calling thread in a UTF-8 character locale for its lifetime, so that libarchive converts
// entry names to and from UTF-8 whatever the process locale is. Engine workers hold one while they run.
#pragma once

#include <locale.h>

namespace tarvolin::platform::archive::detail {

class ThreadUtf8Locale {
 public:
  ThreadUtf8Locale();
  ~ThreadUtf8Locale();
  ThreadUtf8Locale(const ThreadUtf8Locale&) = delete;
  ThreadUtf8Locale& operator=(const ThreadUtf8Locale&) = delete;

 private:
  locale_t utf8_ = nullptr;
  locale_t previous_ = nullptr;
};

}  // namespace tarvolin::platform::archive::detail
