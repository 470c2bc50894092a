/*
 * Supplies GetOrAdd's mutex, allocated once and never freed, so it outlasts static destruction.
 */
#include "foundation/threading/ConcurrentDictionaryExtensions.h"

namespace tarvolin::foundation {

std::mutex& ConcurrentDictionaryExtensions::DictionaryLock() {
  static auto* dictionaryLock = new std::mutex();
  return *dictionaryLock;
}

}  // namespace tarvolin::foundation
