#include "foundation/logging/LoggedError.h"

#include "foundation/application/IApplicationInfo.h"
#include "foundation/injection/Factory.h"
#include "foundation/serialization/ObjectBinaryReader.h"
#include "foundation/serialization/ObjectBinaryWriter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TypeName.h"

namespace tarvolin::foundation::logging {

LoggedError::LoggedError() {
  // An error can happen before the application information is bound (early in start-up); the record
  // is then kept without name and version rather than lost.
  // The same holds when the information cannot be built: the error being recorded matters more.
  auto& factory = Factory::CommonFactory();
  if (!factory.IsBindingExist<application::IApplicationInfo>()) return;
  try {
    auto info = factory.GetInstance<application::IApplicationInfo>();
    Version = info->Version();
    ProductName = info->ApplicationInternalName();
  } catch (const std::exception&) {
    Version.reset();
    ProductName.reset();
  }
}

LoggedError::LoggedError(const std::exception_ptr& ex) : LoggedError() {
  if (!ex) throw platform::ArgumentNullException("ex");
  StackTrace = Describe(ex);
}

LoggedError::LoggedError(std::string stackTrace) : LoggedError() { StackTrace = std::move(stackTrace); }

void LoggedError::Write(serialization::ObjectBinaryWriter& writer) const {
  writer.Write(ProductName);
  writer.Write(Version);
  writer.Write(StackTrace);
}

void LoggedError::Read(serialization::ObjectBinaryReader& reader) {
  ProductName = reader.ReadString();
  Version = reader.ReadString();
  StackTrace = reader.ReadString();
}

std::string LoggedError::Describe(const std::exception_ptr& ex) {
  std::string text;
  std::exception_ptr current = ex;
  for (int depth = 0; current && depth < 16; ++depth) {
    if (depth > 0) text += "\n ---> ";
    std::exception_ptr next;
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      text += platform::TypeNameOf(typeid(error)) + ": " + error.what();
      try {
        std::rethrow_if_nested(error);
      } catch (...) {
        next = std::current_exception();
      }
    } catch (...) {
      text += "unknown exception";
    }
    current = next;
  }
  return text;
}

}  // namespace tarvolin::foundation::logging
