#include "ui/shell/UnpackingPage.h"

#include "platform/ui/Frame.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/TextBlock.h"
#include "workflow/viewmodels/UnpackingViewModel.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/shell/KeyCommands.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;

const bool unpackingPageRegistered = [] {
  Frame::RegisterPageType(UnpackingPage::PageTypeName, [] { return std::make_shared<UnpackingPage>(); });
  return true;
}();
const markup::XamlRegistration<UnpackingPage> unpackingPageType(UnpackingPage::PageTypeName,
                                                           [](auto& t) { t.Base("Page"); });
}  // namespace

std::string UnpackingPage::WithEnterMeaning(std::string line, bool selecting) {
  static const std::string opens = "Enter open folder", selects = "Enter select";
  const std::string& from = selecting ? opens : selects;
  const std::string& to = selecting ? selects : opens;
  if (auto at = line.find(from); at != std::string::npos) line.replace(at, from.size(), to);
  return line;
}

UnpackingPage::UnpackingPage() {
  (void)unpackingPageRegistered;
  InitializeComponent("ms-appx:///Views/UnpackingPage.xaml");
  KeyCommands::Attach(*this, {
                                 {VirtualKey::Back, false, {"GoUpButton"}},
                                 {VirtualKey::F4, false, {"OutputFolderButton"}},
                                 {VirtualKey::F5, false, {"UnpackButton", "ReadAgainButton"}},
                                 {VirtualKey::F6, false, {"SelectButton"}},
                                 {VirtualKey::F7, false, {"SubFolderCheckBox"}},
                                 {VirtualKey::F8, false, {"ProgressControl.StopButton"}},
                                 {VirtualKey::A, true, {"SelectAllButton", "ClearSelectionButton"}},
                             });
  SetMainListName("HintableGridView");
  WatchCompletedMessage();
  // Enter or a click opens a folder while nothing is being selected; in the selection mode the same
  // press selects the entry instead, and the list's selection is the view model's selected entries
  // (a list that selects nothing has no selection to share).
  auto list = Part<ListViewBase>("HintableGridView");
  auto context = DataContext();
  auto model = std::any_cast<std::shared_ptr<workflow::UnpackingViewModel>>(&context);
  if (!list || !model || !*model) return;
  std::weak_ptr<workflow::UnpackingViewModel> weak = *model;
  auto follow = [this, weak](DependencyObject& d, const DependencyProperty*) {
    auto& view = static_cast<ListViewBase&>(d);
    bool selecting = view.SelectionMode() != ListViewSelectionMode::None;
    view.SetIsItemClickEnabled(!selecting);
    // The key line says what Enter does now: it opens a folder, or in the selection mode selects.
    SetPageKeys(WithEnterMeaning(PageKeys(), selecting));
    auto vm = weak.lock();
    CoupleSelection(view, selecting && vm ? vm->SelectedFiles() : nullptr);
  };
  list->RegisterPropertyChangedCallback(ListViewBase::SelectionModeProperty(), follow);
  follow(*list, nullptr);
}

}  // namespace tarvolin::ui::shell
