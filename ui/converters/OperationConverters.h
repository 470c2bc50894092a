// How a recent operation looks: its colour by type and state, and its item template by type.
#pragma once

#include <memory>

#include "platform/ui/Brush.h"
#include "platform/ui/DataTemplateSelector.h"
#include "ui/converters/Converter.h"

namespace tarvolin::ui {

/// The operation's file-deleted flag → gray; otherwise the parameter ("pack" in any case → orange,
/// anything else → green). The brushes come from the application's resources "GreenMainAppBrush",
/// "OrangeMainAppBrush" and "GrayAppBrush", read when the converter is made.
class OperationTypeToBrushConverter : public Converter {
 public:
  OperationTypeToBrushConverter();
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter,
                   const std::string&) override;

 private:
  std::shared_ptr<platform::ui::SolidColorBrush> green_, orange_, gray_;
};

/// Picks PackDataTemplate for a pack operation, UnpackDataTemplate for any other operation, and an
/// empty template for anything else.
class TypeOperationSelector : public platform::ui::DataTemplateSelector {
 public:
  std::shared_ptr<platform::ui::DataTemplate> PackDataTemplate;
  std::shared_ptr<platform::ui::DataTemplate> UnpackDataTemplate;

 protected:
  std::shared_ptr<platform::ui::DataTemplate> SelectTemplateCore(const std::any& item) override;
};

/// Picks DirectoryDataTemplate for a folder of the archive tree and FileDataTemplate for anything else.
class FileTemplateSelector : public platform::ui::DataTemplateSelector {
 public:
  std::shared_ptr<platform::ui::DataTemplate> FileDataTemplate;
  std::shared_ptr<platform::ui::DataTemplate> DirectoryDataTemplate;

 protected:
  std::shared_ptr<platform::ui::DataTemplate> SelectTemplateCore(const std::any& item) override;
};

}  // namespace tarvolin::ui
