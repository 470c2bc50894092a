// Opens an address (a web page, a mail, a store link) in the program the desktop has for it. Where
// nothing opens it (no program for it, no store address set, an opener that fails to start), a toast
// says what could not be opened: a link never fails without a word. The toast goes through the
// application's toast provider; without one (a test, a tool) nothing is shown.
#pragma once

#include <string>

#include "platform/async/Task.h"

namespace tarvolin::workflow {

/// True when the address was handed to its program; otherwise `unopened` is shown in a toast. UI thread.
platform::async::Task<bool> OpenLinkOrSayAsync(std::string uri, std::string unopened);

/// What a store link that did not open says: that no store address is set, or that the page failed.
std::string StoreNotOpenedText();

/// Shows `unopened` in a toast, for a link refused before it reached the launcher. UI thread.
void SayNotOpened(const std::string& unopened);

}  // namespace tarvolin::workflow
