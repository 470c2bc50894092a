// The exception family used across Tarvolin. Every failure carries a message and a numeric HRESULT,
// because callers classify failures by code (a full disk, a password failure, access denied) rather
// than by type alone. The types mirror the classic argument / operation / I/O split.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace tarvolin::platform {

namespace hresult {
// These codes have the top bit set and exceed the positive int32 range, so the cast makes them
// negative: 0x80004005 becomes -2147467259. Compare them as signed 32-bit values; a comparison
// with the bare unsigned literal in a wider type would not match.
inline constexpr std::int32_t Fail = static_cast<std::int32_t>(0x80004005);
inline constexpr std::int32_t NotImplemented = static_cast<std::int32_t>(0x80004001);
inline constexpr std::int32_t Pointer = static_cast<std::int32_t>(0x80004003);
inline constexpr std::int32_t NoInterface = static_cast<std::int32_t>(0x80004002);
inline constexpr std::int32_t Abort = static_cast<std::int32_t>(0x80004004);
// Codes starting 0x8007 wrap a Win32 error number in their low 16 bits: DiskFull ends in 0x70,
// which is Win32 error 112. That makes them comparable with codes built from system errors in the
// same way.
inline constexpr std::int32_t InvalidArg = static_cast<std::int32_t>(0x80070057);
inline constexpr std::int32_t AccessDenied = static_cast<std::int32_t>(0x80070005);
inline constexpr std::int32_t FileNotFound = static_cast<std::int32_t>(0x80070002);
inline constexpr std::int32_t PathNotFound = static_cast<std::int32_t>(0x80070003);
inline constexpr std::int32_t SharingViolation = static_cast<std::int32_t>(0x80070020);
inline constexpr std::int32_t DiskFull = static_cast<std::int32_t>(0x80070070);
inline constexpr std::int32_t OutOfMemory = static_cast<std::int32_t>(0x8007000E);
inline constexpr std::int32_t AlreadyExists = static_cast<std::int32_t>(0x800700B7);
inline constexpr std::int32_t FileExists = static_cast<std::int32_t>(0x80070050);
inline constexpr std::int32_t InvalidOperation = static_cast<std::int32_t>(0x80131509);
inline constexpr std::int32_t NotSupported = static_cast<std::int32_t>(0x80131515);
inline constexpr std::int32_t ArgumentOutOfRange = static_cast<std::int32_t>(0x80131502);
inline constexpr std::int32_t OperationCanceled = static_cast<std::int32_t>(0x8013153B);
inline constexpr std::int32_t ObjectDisposed = static_cast<std::int32_t>(0x80131622);
inline constexpr std::int32_t Timeout = static_cast<std::int32_t>(0x80131505);
inline constexpr std::int32_t Format = static_cast<std::int32_t>(0x80131537);
inline constexpr std::int32_t IO = static_cast<std::int32_t>(0x80131620);
inline constexpr std::int32_t Serialization = static_cast<std::int32_t>(0x8013150C);
inline constexpr std::int32_t EndOfStream = static_cast<std::int32_t>(0x80070026);
// The resource maps: no map, or no resource, under the name asked for.
inline constexpr std::int32_t ResourceMapNotFound = static_cast<std::int32_t>(0x80073B1F);
inline constexpr std::int32_t NamedResourceNotFound = static_cast<std::int32_t>(0x80073B17);
}  // namespace hresult

/// Base of every Tarvolin failure: a message and an HRESULT.
class Exception : public std::runtime_error {
 public:
  // A caller that gives no code gets the general Fail, which HResultOf also returns for exceptions
  // outside this family; that value therefore does not tell the two apart.
  explicit Exception(const std::string& message, std::int32_t hresult = hresult::Fail)
      : std::runtime_error(message), hresult_(hresult) {}
  // Returns a copy of the text, so it stays valid after the exception is gone, unlike the pointer
  // from what().
  std::string Message() const { return what(); }
  std::int32_t HResult() const noexcept { return hresult_; }

 private:
  // Set by the constructor and without a setter; a derived type selects its code by passing it up
  // the constructor chain.
  std::int32_t hresult_;
};

/// A bad argument; ParamName() names the parameter.
class ArgumentException : public Exception {
 public:
  // The parameter name is both appended to the message and kept apart: "Bad size" with "count"
  // reads "Bad size (Parameter 'count')", while an empty name leaves the message unchanged. The
  // base is initialized before paramName_, so the name is still intact when the message is built
  // and is moved from only afterwards.
  ArgumentException(const std::string& message, std::string paramName = {},
                    std::int32_t hresult = hresult::InvalidArg)
      : Exception(paramName.empty() ? message : message + " (Parameter '" + paramName + "')", hresult),
        paramName_(std::move(paramName)) {}
  const std::string& ParamName() const noexcept { return paramName_; }

 private:
  std::string paramName_;
};

// Carries the Pointer code instead of InvalidArg, so code that classifies by HRESULT must check
// for both, although a catch of ArgumentException covers this type too.
class ArgumentNullException : public ArgumentException {
 public:
  // The parameter name comes first here, the reverse of ArgumentException. Both are strings, so
  // swapped arguments compile and merely produce a misleading message.
  explicit ArgumentNullException(std::string paramName, const std::string& message = "Value cannot be null.")
      : ArgumentException(message, std::move(paramName), hresult::Pointer) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
 public:
  // Takes the name first, like ArgumentNullException, and fixes the code: unlike the base, it
  // offers no argument to override it.
  explicit ArgumentOutOfRangeException(std::string paramName,
                                       const std::string& message = "Specified argument was out of the range of valid values.")
      : ArgumentException(message, std::move(paramName), hresult::ArgumentOutOfRange) {}
};

// Defines an exception whose message and code both have defaults. The code can be overridden per
// throw, so a handler that needs the exact cause should read HResult() and not infer it from the
// type. Base must accept a message and a code, which the argument exceptions do not in that order.
// The expansion ends with its own semicolon, so uses need none.
#define TARVOLIN_SIMPLE_EXCEPTION(Name, Base, Code, DefaultMessage)                   \
  class Name : public Base {                                                          \
   public:                                                                            \
    explicit Name(const std::string& message = DefaultMessage, std::int32_t hr = Code) \
        : Base(message, hr) {}                                                        \
  };

// The second argument decides which catch clauses apply: ObjectDisposedException is also caught as
// InvalidOperationException, and FileNotFoundException as IOException, but
// UnauthorizedAccessException is not an IOException and needs its own handler around file work. A
// base must be defined above the types derived from it.
TARVOLIN_SIMPLE_EXCEPTION(InvalidOperationException, Exception, hresult::InvalidOperation,
                          "Operation is not valid due to the current state of the object.")
TARVOLIN_SIMPLE_EXCEPTION(NotSupportedException, Exception, hresult::NotSupported, "Specified method is not supported.")
TARVOLIN_SIMPLE_EXCEPTION(NotImplementedException, Exception, hresult::NotImplemented,
                          "The method or operation is not implemented.")
TARVOLIN_SIMPLE_EXCEPTION(OperationCanceledException, Exception, hresult::OperationCanceled, "The operation was canceled.")
TARVOLIN_SIMPLE_EXCEPTION(ObjectDisposedException, InvalidOperationException, hresult::ObjectDisposed,
                          "Cannot access a disposed object.")
TARVOLIN_SIMPLE_EXCEPTION(TimeoutException, Exception, hresult::Timeout, "The operation has timed out.")
TARVOLIN_SIMPLE_EXCEPTION(FormatException, Exception, hresult::Format, "The input is not in a correct format.")
TARVOLIN_SIMPLE_EXCEPTION(IOException, Exception, hresult::IO, "I/O error occurred.")
TARVOLIN_SIMPLE_EXCEPTION(FileNotFoundException, IOException, hresult::FileNotFound, "The file was not found.")
TARVOLIN_SIMPLE_EXCEPTION(DirectoryNotFoundException, IOException, hresult::PathNotFound,
                          "The folder was not found.")
TARVOLIN_SIMPLE_EXCEPTION(UnauthorizedAccessException, Exception, hresult::AccessDenied, "Access is denied.")
TARVOLIN_SIMPLE_EXCEPTION(EndOfStreamException, IOException, hresult::EndOfStream,
                          "Unable to read beyond the end of the stream.")
TARVOLIN_SIMPLE_EXCEPTION(InvalidCastException, Exception, hresult::NoInterface, "Specified cast is not valid.")
TARVOLIN_SIMPLE_EXCEPTION(SerializationException, Exception, hresult::Serialization, "The data could not be serialized.")

#undef TARVOLIN_SIMPLE_EXCEPTION

/// The HRESULT carried by a failure: the exception's own for Tarvolin exceptions, E_FAIL otherwise.
std::int32_t HResultOf(const std::exception_ptr& error) noexcept;

/// The message of a failure ("" for an empty pointer).
std::string MessageOf(const std::exception_ptr& error);

}  // namespace tarvolin::platform
