// The desktop chooser's type filter as the pickers' options give it: extensions with or without their
// dot, and "*" for every file.
#include <gtest/gtest.h>

#include "platform/window/FilePickerPresenter.h"

using tarvolin::platform::window::FilePickerPresenter;

TEST(FilePickerPresenterTests, TheTypeFilterBecomesTheChoosersSuffixes) {
  struct Case {
    const char* name;
    std::vector<std::string> filter;
    std::vector<std::string> suffixes;
  };
  const Case cases[] = {
      {"extensions with their dot", {".zip", ".7z", ".tar.gz"}, {"zip", "7z", "tar.gz"}},
      {"an extension without its dot", {"rar"}, {"rar"}},
      {"every file", {".zip", "*"}, {}},
      {"empty names are skipped", {"", ".", ".iso"}, {"iso"}},
      {"no filter", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FilePickerPresenter::FilterSuffixes(c.filter), c.suffixes) << c.name;
}
