/*
 * Lets the person choose files or a folder from a path box and a list of one folder's entries.
 * PickAsync builds a PickerState and owns it until the result is set, while the event handlers
 * hold it weakly. Show fills entries and the list in the same order, so a row's index leads to its
 * entry, and PathOf turns the entry into a path. Every way out goes through Finish: Cancel and
 * Escape with no paths, Accept and TypedPath with the chosen ones.
 */
#include "platform/ui/dialogs/PickerDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/async/TaskCompletionSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/dialogs/DialogFrame.h"

namespace tarvolin::platform::ui::dialogs {

namespace fs = std::filesystem;

namespace {
// Ends in a slash like other folder entries, so IsFolderEntry accepts it; PathOf treats it apart,
// and Accept and the letter search pass over it.
constexpr const char* kParent = "../";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Compares extensions with their dot and without regard to case: "Photo.JPG" yields ".jpg", which
// the filter ".Jpg" matches but "jpg" does not. An empty filter admits every file.
bool Matches(const std::vector<std::string>& filter, const fs::path& file) {
  if (filter.empty()) return true;
  auto extension = Lower(file.extension().string());
  for (auto& wanted : filter)
    if (wanted == "*" || Lower(wanted) == extension) return true;
  return false;
}

// With HOME set to "/home/me", "~/docs" becomes "/home/me/docs". A path without a leading tilde is
// returned as it came.
std::string Expanded(std::string path) {
  if (path.rfind("~", 0) == 0) {
    const char* home = std::getenv("HOME");
    path = std::string(home ? home : "") + path.substr(1);
  }
  return path;
}

// Must be owned by a shared_ptr before Build runs, because the handlers take weak_from_this.
// Strong captures would form a cycle: the state owns the frame and controls, and these own the
// handlers.
struct PickerState : std::enable_shared_from_this<PickerState> {
  storage::PickerRequest request;
  fs::path folder;
  async::TaskCompletionSource<std::vector<std::string>> result;
  std::unique_ptr<DialogFrame> frame;
  std::shared_ptr<TextBox> pathBox;
  std::shared_ptr<ListViewBase> list;
  std::shared_ptr<Button> openButton;
  std::vector<std::string> entries;

  // The frame closes first, so the focus has been given back before the waiting coroutine is told
  // the result.
  void Finish(std::vector<std::string> paths) {
    if (frame) frame->Close();
    result.TrySetResult(std::move(paths));
  }

  void Show(const fs::path& place) {
    std::error_code error;
    auto canonical = fs::weakly_canonical(place, error);
    // A place that cannot be resolved or is no folder leaves the current folder, entries and list
    // as they were.
    if (error || !fs::is_directory(canonical, error)) return;
    folder = canonical;
    std::vector<std::string> folders, files;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end; !error && it != end;
         it.increment(error)) {
      auto name = it->path().filename().string();
      if (name.empty() || name.front() == '.') continue;
      // Kept apart from error, which ends the loop: one entry whose type cannot be read is passed
      // over and the rest still appear.
      std::error_code kind;
      if (it->is_directory(kind)) folders.push_back(name + "/");
      else if (!request.PickFolder && it->is_regular_file(kind) && Matches(request.FileTypeFilter, it->path()))
        files.push_back(name);
    }
    // Folders and files are sorted separately by character code, so "Zeta/" comes before "alpha/",
    // and all folders precede the files.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    entries.clear();
    // The root counts as its own parent, so has_parent_path alone would offer "../" there too.
    if (folder.has_parent_path() && folder != folder.root_path()) entries.push_back(kParent);
    entries.insert(entries.end(), folders.begin(), folders.end());
    entries.insert(entries.end(), files.begin(), files.end());
    list->Items().Clear();
    for (auto& entry : entries) list->Items().Append(std::any(entry));
    pathBox->SetText(folder.string());
  }

  static bool IsFolderEntry(const std::string& entry) { return !entry.empty() && entry.back() == '/'; }

  fs::path PathOf(const std::string& entry) const {
    if (entry == kParent) return folder.parent_path();
    // The marking slash is cut off so that the path ends in a real name: "docs/" in "/srv" gives
    // "/srv/docs".
    return folder / (IsFolderEntry(entry) ? entry.substr(0, entry.size() - 1) : entry);
  }

  /// The entry whose container has the focus, or empty.
  std::string FocusedEntry() const {
    // Gives an empty string when the focus is outside the list, for example on a button or in the
    // path box.
    auto focused = Window::Current()->FocusedElement();
    int index = focused ? list->IndexFromContainer(focused.get()) : -1;
    return index >= 0 ? entries[static_cast<std::size_t>(index)] : std::string();
  }

  void FocusEntry(int index) {
    // Also needed for clamp, whose upper bound would be -1 for an empty list. Otherwise callers
    // may pass an index out of range: with 5 entries, 5 becomes 4 and -2 becomes 0.
    if (entries.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(entries.size()) - 1);
    // Scrolled into sight, which also makes a far entry of a long folder its row.
    if (auto container = list->ScrollIntoView(static_cast<std::size_t>(index))) container->Focus(FocusState::Keyboard);
  }
  /// Moves to the next entry after the focused one whose name starts with `text` (letter case aside),
  /// going round to the top; stays put when none does.
  void FocusNextStartingWith(const std::string& text) {
    auto lower = [](std::string value) {
      for (auto& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return value;
    };
    auto wanted = lower(text);
    auto focused = FocusedEntry();
    auto at = std::find(entries.begin(), entries.end(), focused);
    // The search starts behind the focused entry and comes to it last: with 5 entries and index 3
    // focused, it visits 4, 0, 1, 2, 3. Without a focused entry it starts at the top.
    std::size_t start = at == entries.end() ? 0 : static_cast<std::size_t>(at - entries.begin()) + 1;
    for (std::size_t step = 0; step < entries.size(); ++step) {
      std::size_t index = (start + step) % entries.size();
      if (entries[index] != kParent && lower(entries[index]).rfind(wanted, 0) == 0) {
        FocusEntry(static_cast<int>(index));
        return;
      }
    }
  }


  // Tries the selected entries first, then the focused one and, when picking a folder, the folder
  // being shown. Entries of the wrong kind are skipped, so a folder does not count while files are
  // wanted.
  void Accept() {
    std::vector<std::string> chosen;
    for (auto& item : list->SelectedItems().Items()) {
      auto entry = std::any_cast<std::string>(item);
      if (entry == kParent) continue;
      if (IsFolderEntry(entry) == request.PickFolder) chosen.push_back(PathOf(entry).string());
    }
    if (chosen.empty()) {
      auto focused = FocusedEntry();
      if (!focused.empty() && focused != kParent && IsFolderEntry(focused) == request.PickFolder)
        chosen.push_back(PathOf(focused).string());
    }
    if (chosen.empty() && request.PickFolder) chosen.push_back(folder.string());
    if (chosen.empty()) return;  // nothing to open yet: the dialog stays
    if (!request.Multiple) chosen.resize(1);
    Finish(std::move(chosen));
  }

  // A typed folder is shown rather than chosen, even when picking folders, while a typed file ends
  // the dialog at once. Anything else changes nothing.
  void TypedPath() {
    fs::path typed = Expanded(pathBox->Text());
    // Relative input starts from the folder on display, not from the process's working directory.
    if (typed.is_relative()) typed = folder / typed;
    std::error_code error;
    if (fs::is_directory(typed, error)) {
      Show(typed);
      FocusEntry(0);
    } else if (!request.PickFolder && fs::is_regular_file(typed, error)) {
      Finish({fs::weakly_canonical(typed, error).string()});
    }
  }

  void Build() {
    std::weak_ptr<PickerState> weak = weak_from_this();
    frame = std::make_unique<DialogFrame>([weak] {
      if (auto self = weak.lock()) self->Finish({});
    });
    auto& body = frame->Body();
    body.Children().Append(DialogText(request.PickFolder ? "Choose a folder" : request.Multiple ? "Open files" : "Open a file", true));
    pathBox = std::make_shared<TextBox>();
    pathBox->SetMargin({0, 0, 0, 16});
    pathBox->KeyDown.Add([weak](const std::any&, KeyRoutedEventArgs& e) {
      if (e.Key != VirtualKey::Enter) return;
      e.Handled = true;
      if (auto self = weak.lock()) self->TypedPath();
    });
    // A person who goes to the box types a new path: what it holds is selected, so typing replaces it.
    pathBox->GotFocus.Add([weak](const std::any&, const RoutedEventArgs&) {
      if (auto self = weak.lock()) self->pathBox->SelectAll();
    });
    body.Children().Append(pathBox);
    list = std::make_shared<ListViewBase>();
    list->SetSelectionMode(request.Multiple ? ListViewSelectionMode::Multiple : ListViewSelectionMode::Single);
    auto bounds = Window::Current()->Bounds();
    // Leaves 192 for the rest of the dialog: a window 400 high gives 208, one 600 high gives the
    // limit of 320, and one 200 high gives the minimum of 48.
    list->SetHeight(std::max(48.0, std::min(bounds.Height - 12 * 16, 20 * 16.0)));
    list->SetWidth(std::max(160.0, std::min(bounds.Width - 64, 600.0)));
    list->SetMargin({0, 0, 0, 16});
    list->PreviewKeyDown.Add([weak](const std::any&, KeyRoutedEventArgs& e) {
      auto self = weak.lock();
      if (!self) return;
      auto focused = self->FocusedEntry();
      // With no focused entry the index is -1, so Down goes to the first row, and Up is clamped to
      // it as well.
      int index = focused.empty() ? -1
                                  : static_cast<int>(std::find(self->entries.begin(), self->entries.end(), focused) -
                                                     self->entries.begin());
      switch (e.Key) {
        case VirtualKey::Down: self->FocusEntry(index + 1); break;
        case VirtualKey::Up: self->FocusEntry(index - 1); break;
        case VirtualKey::Enter:
        case VirtualKey::Right:
          // Enter accepts a file but opens a folder, even when picking folders; the button is what
          // selects one. Right on a file does nothing, yet still counts as handled.
          if (!IsFolderEntry(focused)) {
            if (e.Key == VirtualKey::Enter) self->Accept();
            break;
          }
          // focused is a copy, so it stays valid while Show replaces the entries.
          self->Show(self->PathOf(focused));
          self->FocusEntry(0);
          break;
        case VirtualKey::Tab:
          // The list is one stop: Tab leaves it for the buttons, Shift+Tab for the path box.
          if (HasModifier(e.Modifiers, VirtualKeyModifiers::Shift)) self->pathBox->Focus(FocusState::Keyboard);
          else self->openButton->Focus(FocusState::Keyboard);
          break;
        case VirtualKey::Left:
        case VirtualKey::Back:
          // At the root the parent is the root itself, so this lists the same folder again.
          self->Show(self->folder.parent_path());
          self->FocusEntry(0);
          break;
        // Returns before Handled is set, so other keys, such as letters, go on their normal way.
        default: return;
      }
      e.Handled = true;
    });
    // A path typed in the list ("/..." or "~...") goes to the path box; any other letter goes to the
    // next entry that starts with it, as in a file manager, so a long folder need not be walked.
    list->TextInput.Add([weak](const std::any&, TextInputRoutedEventArgs& e) {
      auto self = weak.lock();
      if (!self || e.Handled || e.Text.empty()) return;
      e.Handled = true;
      if (e.Text.front() == '/' || e.Text.front() == '~') {
        self->pathBox->Focus(FocusState::Keyboard);
        self->pathBox->SelectAll();
        self->pathBox->InsertText(e.Text);
        return;
      }
      self->FocusNextStartingWith(e.Text);
    });
    list->Tapped.Add([weak](const std::any&, TappedRoutedEventArgs& e) {
      auto self = weak.lock();
      if (!self) return;
      // The tap may land on something inside a row, so the walk goes up until an element is a
      // row's container. A tap on a file opens nothing here.
      for (auto element = dynamic_cast<UIElement*>(e.OriginalSource); element; element = element->VisualParent()) {
        int index = self->list->IndexFromContainer(element);
        if (index < 0) continue;
        auto entry = self->entries[static_cast<std::size_t>(index)];
        if (IsFolderEntry(entry)) self->Show(self->PathOf(entry));
        // The walk must stop here, because Show may have replaced the rows it was climbing
        // through.
        return;
      }
    });
    body.Children().Append(list);
    auto row = frame->AddButtonRow();
    auto open = std::make_shared<Button>(request.PickFolder ? "Select Folder" : "Open");
    auto cancel = std::make_shared<Button>("Cancel");
    openButton = open;
    for (auto& button : {open, cancel}) {
      button->SetPadding({8, 0, 8, 0});
      button->SetMargin({8, 0, 0, 0});
      row->Children().Append(button);
    }
    open->Click.Add([weak](const std::any&, const RoutedEventArgs&) {
      if (auto self = weak.lock()) self->Accept();
    });
    cancel->Click.Add([weak](const std::any&, const RoutedEventArgs&) {
      if (auto self = weak.lock()) self->Finish({});
    });
  }
};
}  // namespace

// Takes the request by value, so the coroutine does not depend on the caller's copy while it
// waits. Build comes before Show, which writes to the list and path box, and Open before
// FocusEntry, which moves the focus from the first focusable element to the first row.
async::Task<std::vector<std::string>> PickerDialog::PickAsync(storage::PickerRequest request) {
  auto state = std::make_shared<PickerState>();
  state->request = std::move(request);
  state->Build();
  state->Show(state->request.StartFolder.empty() ? fs::path("/") : fs::path(state->request.StartFolder));
  state->frame->Open(nullptr);
  state->FocusEntry(0);
  auto task = state->result.GetTask();
  auto paths = co_await task;
  co_return paths;
}

}  // namespace tarvolin::platform::ui::dialogs
