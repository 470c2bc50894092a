// A picture by URI: a package file ("ms-appx:///…"), a local file ("file:///…") or a local path.
// Whether the picture reads is decided here, for every presenter alike: after each change of Source
// the element raises, on the UI thread, ImageOpened when the file is a PNG, JPEG or GIF whose header
// reads (NaturalSize then holds its pixel size), else ImageFailed; a Source changed again before then
// raises only for the newest one. Drawing is the presenter's: the desktop window draws the picture, the
// terminal a shaded block. Layout gives the image its explicit size (nothing without one).
#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/RoutedEventArgs.h"

namespace tarvolin::platform::ui {

enum class Stretch { None = 0, Fill = 1, Uniform = 2, UniformToFill = 3 };

class ExceptionRoutedEventArgs : public RoutedEventArgs {
 public:
  using RoutedEventArgs::RoutedEventArgs;
  std::string ErrorMessage;
};

class Image : public FrameworkElement {
 public:
  static const DependencyProperty* SourceProperty();
  static const DependencyProperty* StretchProperty() {
    static auto p = DependencyProperty::Register<ui::Stretch, Image>("Stretch", ui::Stretch::Uniform,
                                                                     PropertyEffects::AffectsMeasure);
    return p;
  }
  std::string Source() const { return Get<std::string>(SourceProperty()); }
  void SetSource(std::string uri) { Set(SourceProperty(), std::move(uri)); }
  ui::Stretch Stretch() const { return Get<ui::Stretch>(StretchProperty()); }
  void SetStretch(ui::Stretch value) { Set(StretchProperty(), value); }

  /// The pixel size of the picture last opened; empty before and after a failure.
  Size NaturalSize() const { return naturalSize_; }

  /// The local path of an image source, empty for a source that names none (another scheme).
  static std::string LocalPathOf(const std::string& source);

  Event<const std::any&, const RoutedEventArgs&> ImageOpened;
  Event<const std::any&, const ExceptionRoutedEventArgs&> ImageFailed;

 private:
  void OnSourceChanged();
  void CheckSource(unsigned generation);

  Size naturalSize_;
  unsigned generation_ = 0;
};

/// The pixel size a PNG, JPEG or GIF file's header gives; nothing for another kind of file, a header
/// that does not read, or a file that can't be opened.
std::optional<Size> ReadPictureSize(const std::string& path);

}  // namespace tarvolin::platform::ui
