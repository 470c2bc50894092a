// One finished pack or unpack operation as the recent-operations list keeps it: name, path, reopening
// token, kind, date and size. The size setter turns a byte count ("1572864") into the size a person
// reads ("1.6 MB", FormatByteSize) and keeps any other text as given, so a size read back from storage stays as it was
// stored. Only IsFileDeleted announces its changes (always, even without a change). Formatting the date
// is left to the view models. Its stored form (the recent-operations file) is a JSON object with the
// seven members "Date", "FileToken", "IsFileDeleted", "Name", "Path", "Size", "Type" in that order,
// the type as its number; reading one back sets Size through its setter.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/extensions/BindableObject.h"
#include "foundation/serialization/Contract.h"
#include "workflow/models/OperationType.h"

namespace tarvolin::workflow {

class Operation : public foundation::BindableObject {
 public:
  static constexpr std::int64_t Megabyte = 1048576;

  const std::string& Name() const { return name_; }
  void SetName(std::string value) { name_ = std::move(value); }

  const std::string& Path() const { return path_; }
  void SetPath(std::string value) { path_ = std::move(value); }

  const std::string& FileToken() const { return fileToken_; }
  void SetFileToken(std::string value) { fileToken_ = std::move(value); }

  OperationType Type() const { return type_; }
  void SetType(OperationType value) { type_ = value; }

  const std::string& Date() const { return date_; }
  void SetDate(std::string value) { date_ = std::move(value); }

  const std::string& Size() const { return size_; }
  /// A whole number of bytes becomes its size in decimal units (FormatByteSize: "353 bytes",
  /// "300.0 MB"); other text is stored unchanged. Empty text counts as 0 bytes.
  void SetSize(const std::string& value) { size_ = CalculateCorrectSize(value); }

  bool IsFileDeleted() const { return isFileDeleted_; }
  /// Raises PropertyChanged("IsFileDeleted") on every call.
  void SetIsFileDeleted(bool value) {
    isFileDeleted_ = value;
    RaisePropertyChanged("IsFileDeleted");
  }

 private:
  static std::string CalculateCorrectSize(const std::string& value);

  std::string size_;
  bool isFileDeleted_ = false;
  std::string name_;
  std::string path_;
  std::string fileToken_;
  OperationType type_ = OperationType::Pack;
  std::string date_;
};

inline void DescribeContract(foundation::serialization::Contract<Operation>& c) {
  c.Name("Operation", "Tarvolin.Models")
      .Property("Date", &Operation::Date, &Operation::SetDate)
      .Property("FileToken", &Operation::FileToken, &Operation::SetFileToken)
      .Property("IsFileDeleted", &Operation::IsFileDeleted, &Operation::SetIsFileDeleted)
      .Property("Name", &Operation::Name, &Operation::SetName)
      .Property("Path", &Operation::Path, &Operation::SetPath)
      .Property("Size", &Operation::Size, &Operation::SetSize)
      .Property("Type", &Operation::Type, &Operation::SetType);
}

}  // namespace tarvolin::workflow
