/*
 * Connects the packing page's markup to its view model. The constructor loads the markup, attaches
 * the keys, links the format box and then couples the list's selection with the model's selected
 * files. The page holds the model weakly, so each later use locks it first and does nothing if it
 * is gone. Format changes travel both ways between box and model, and each direction compares
 * before it sets, which ends the round trip.
 */
#include "ui/shell/PackingPage.h"

#include "platform/async/Tasks.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/SelectionListener.h"
#include "ui/shell/KeyCommands.h"
#include "workflow/viewmodels/PackingViewModel.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;

const bool packingPageRegistered = [] {
  Frame::RegisterPageType(PackingPage::PageTypeName, [] { return std::make_shared<PackingPage>(); });
  return true;
}();
const markup::XamlRegistration<PackingPage> packingPageType(PackingPage::PageTypeName,
                                                         [](auto& t) { t.Base("Page"); });
}  // namespace

PackingPage::PackingPage() {
  (void)packingPageRegistered;
  InitializeComponent("ms-appx:///Views/PackingPage.xaml");
  KeyCommands::Attach(*this, {
                                 {VirtualKey::F2, false, {"AddFilesButton"}},
                                 {VirtualKey::F3, false, {"AddFolderButton"}},
                                 {VirtualKey::F4, false, {"OutputFolderButton"}},
                                 {VirtualKey::F5, false, {"StartButton"}},
                                 {VirtualKey::F7, false, {"PasswordCheckBox"}},
                                 {VirtualKey::F8, false, {"ProgressControl.StopButton"}},
                                 {VirtualKey::Delete, false, {"RemoveButton"}},
                                 {VirtualKey::A, true, {"SelectAllButton", "ClearSelectionButton"}},
                             });
  // Must come before the selection is coupled below, because this call is what fills viewModel_.
  ConnectFormats();
  // The items are the list inside the hintable grid view, which shows the drop hint over it.
  const std::string items = "HintableGridView.ElementsGridView";
  SetMainListName(items);
  WatchCompletedMessage();
  auto list = Part<ListViewBase>(items);
  if (auto model = viewModel_.lock(); model && list) {
    SelectionListener::SetIsTrack(list.get(), true);
    CoupleSelection(*list, model->SelectedFiles());
  }
}

PackingPage::~PackingPage() {
  // The model may outlive the page, and its handler holds the format box, so it is removed here.
  if (auto model = viewModel_.lock(); model && formatToken_) model->PropertyChanged().Remove(formatToken_);
}

bool PackingPage::AskBeforeLeaving() {
  auto model = viewModel_.lock();
  // False lets the base class go back at once. True stops it there, and the task started below
  // takes over the question and the leaving.
  if (!model || !model->HoldsUnpackedList()) return false;
  auto leaving = model->GoBackAskingFirstAsync();
  platform::async::FireAndForget(leaving);
  return true;
}

// The format list shows the display names of the view model's formats; choosing one sets the view
// model's format, and a format the view model chooses itself is shown as chosen.
void PackingPage::ConnectFormats() {
  auto box = Part<ComboBox>("FormatComboBox");
  auto context = DataContext();
  // The cast yields a pointer into the local context, which therefore has to stay in scope while
  // model is used.
  auto model = std::any_cast<std::shared_ptr<workflow::PackingViewModel>>(&context);
  if (!box || !model || !*model) return;
  viewModel_ = *model;
  // One item per format, in the model's order: both handlers below use a box index directly as an
  // index into Formats().
  for (const auto& format : (*model)->Formats()) box->Items().Append(std::any(format.DisplayName));
  auto showSelected = [box, weak = viewModel_] {
    auto vm = weak.lock();
    if (!vm) return;
    const auto& formats = vm->Formats();
    for (std::size_t i = 0; i < formats.size(); ++i)
      if (formats[i] == vm->SelectedFormat() && box->SelectedIndex() != static_cast<int>(i))
        box->SetSelectedIndex(static_cast<int>(i));
  };
  // Called before the selection handler is added, so showing the model's current format is not
  // taken for a choice by the person.
  showSelected();
  box->SelectionChanged.Add([box, weak = viewModel_](const std::any&, const SelectionChangedEventArgs&) {
    auto vm = weak.lock();
    int index = box->SelectedIndex();
    // The index is negative when nothing is selected. With four formats, only 0 to 3 pass.
    if (!vm || index < 0 || index >= static_cast<int>(vm->Formats().size())) return;
    // Example: choosing entry 2 sets the model's format; the property change then runs
    // showSelected, which finds index 2 already selected and stops.
    if (!(vm->Formats()[index] == vm->SelectedFormat())) vm->SetSelectedFormat(vm->Formats()[index]);
  });
  formatToken_ = (*model)->PropertyChanged().Add(
      [showSelected](const std::any&, const platform::PropertyChangedEventArgs& e) {
        if (e.PropertyName == "SelectedFormat") showSelected();
      });
}

}  // namespace tarvolin::ui::shell
