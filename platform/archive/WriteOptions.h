// The options of one write format, as ArchiveFactory::CreateWriteOptions hands them out: a map from
// option name to option object that callers adjust before creating an archive. Known options:
// "encrypting" (enumeration; ".zip" only: "None", "ZipCrypt", "AES128", "AES256"), "compression"
// (enumeration; ".zip": "Deflate", "Store") and "password" (a string the caller adds when it sets
// "encrypting"). A format whose options lack "encrypting" cannot be written with a password.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvolin::platform::archive {

class WriteOption {
 public:
  virtual ~WriteOption() = default;
};

/// An option whose value is one of a fixed set of choices.
class OptionEnum final : public WriteOption {
 public:
  OptionEnum(std::vector<std::string> choices, std::string value)
      : choices_(std::move(choices)), value_(std::move(value)) {}
  const std::vector<std::string>& Choices() const { return choices_; }
  const std::string& Value() const { return value_; }
  /// Throws ArgumentException when `value` is not one of the choices.
  void SetValue(const std::string& value);

 private:
  std::vector<std::string> choices_;
  std::string value_;
};

/// A free text option (the password).
class OptionString final : public WriteOption {
 public:
  explicit OptionString(std::string value = {}) : value_(std::move(value)) {}
  const std::string& Value() const { return value_; }
  void SetValue(std::string value) { value_ = std::move(value); }

 private:
  std::string value_;
};

class WriteOptions {
 public:
  WriteOptions() = default;
  explicit WriteOptions(std::string extension) : extension_(std::move(extension)) {}

  /// The format these options write (".zip", ".gz", ...).
  const std::string& Extension() const { return extension_; }
  std::map<std::string, std::shared_ptr<WriteOption>>& Options() { return options_; }
  const std::map<std::string, std::shared_ptr<WriteOption>>& Options() const { return options_; }

  /// The option of that name when it exists and has that type; nullptr otherwise.
  template <typename T>
  std::shared_ptr<T> Find(const std::string& name) const {
    auto it = options_.find(name);
    return it == options_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }
  bool SupportsEncryption() const { return Find<OptionEnum>("encrypting") != nullptr; }

 private:
  std::string extension_;
  std::map<std::string, std::shared_ptr<WriteOption>> options_;
};

}  // namespace tarvolin::platform::archive
