/*
 * Reads a code or a message out of a stored exception by rethrowing it and catching by type, since
 * an exception_ptr offers no direct access to its object.
 */
#include "platform/core/Exceptions.h"

namespace tarvolin::platform {

std::int32_t HResultOf(const std::exception_ptr& error) noexcept {
  if (!error) return 0;
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.HResult();
  } catch (...) {
    return hresult::Fail;
  }
}

std::string MessageOf(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error.";
  }
}

}  // namespace tarvolin::platform
