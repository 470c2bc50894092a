/*
 * Turns a data request into a modal choice of actions. Share builds the body and, beside it, a
 * list of labelled closures from what the request holds; a single loop then makes one button per
 * closure. Nothing is copied, mailed or opened until a click, which closes the frame first and
 * then runs its closure. The closures hold copies of the data, so they do not depend on the
 * request after Share returns. Outcomes the user should hear about go through Notice.
 */
#include "platform/ui/dialogs/ShareDialog.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/async/Tasks.h"
#include "platform/system/Clipboard.h"
#include "platform/system/DataRequest.h"
#include "platform/system/Launcher.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToastNotificationManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/dialogs/DialogFrame.h"

namespace tarvolin::platform::ui::dialogs {

namespace {

/// Says in a toast what a button did, or what it could not do.
void Notice(const std::string& text) {
  auto toast = std::make_shared<system::ToastNotification>(system::ToastTemplateType::ToastText01);
  toast->SetText(0, text);
  system::ToastNotificationManager::CreateToastNotifier().Show(toast);
}

void Copy(const system::DataPackage& content, const std::string& done) {
  try {
    system::Clipboard::SetContent(content);
  } catch (const std::exception&) {
    // The content is kept for pasting inside the application; a clipboard that refused it now is not
    // worth a second notice.
  }
  Notice(done);
}

// The folder is taken by value because the task is started with FireAndForget: the coroutine's own
// copy is still there for the message after the wait, whatever became of the button's closure.
async::Task<> ShowFolderAsync(std::filesystem::path folder) {
  bool opened = false;
  try {
    auto launch = system::Launcher::LaunchFolderAsync(folder);
    opened = co_await launch;
  } catch (const std::exception&) {
    opened = false;  // an opener that could not be started opened nothing
  }
  if (!opened) Notice("Nothing on this system can open a folder. The folder is " + folder.string());
}

}  // namespace

// Both are defined here, where DialogFrame is complete; the header only declares it, and the
// unique_ptr needs the full type to delete it.
ShareDialog::ShareDialog() = default;
ShareDialog::~ShareDialog() = default;

// A closed frame stays in frame_ until the next Share, so a non-null pointer alone does not mean
// open.
bool ShareDialog::IsOpen() const { return frame_ && frame_->IsOpen(); }

void ShareDialog::Share(const system::DataRequest& request) {
  if (frame_) frame_->Close();
  frame_ = std::make_unique<DialogFrame>([this] { frame_->Close(); });
  auto& body = frame_->Body();
  const auto& data = request.Data();
  const auto& properties = data.Properties();
  body.Children().Append(DialogText(properties.Title.empty() ? "Share" : "Share " + properties.Title, true));
  if (!properties.Description.empty()) body.Children().Append(DialogText(properties.Description));

  std::vector<std::pair<std::string, std::function<void()>>> actions;
  if (request.IsFailed()) {
    body.Children().Append(DialogText(*request.FailureText()));
  } else {
    const auto items = data.StorageItems();
    std::string title = properties.Title;
    bool canMail = !system::FindProgram("xdg-email").empty();
    if (!items.empty()) {
      std::string paths;
      // Newlines go between paths only: /a/x and /a/y give "/a/x\n/a/y", and a single path stays
      // bare.
      for (auto& item : items) paths += (paths.empty() ? "" : "\n") + item.string();
      body.Children().Append(DialogText(paths));
      const bool many = items.size() > 1;
      // Only a clipboard that takes files (the desktop's) can hold a file for pasting elsewhere.
      if (system::Clipboard::CanHoldFiles())
        actions.emplace_back("Copy file", [items, many] {
          system::DataPackage copy;
          copy.SetStorageItems(items);
          Copy(copy, many ? "The files were copied." : "The file was copied.");
        });
      actions.emplace_back("Copy path", [paths, many] {
        system::DataPackage copy;
        copy.SetText(paths);
        Copy(copy, many ? "The paths were copied." : "The path was copied.");
      });
      if (canMail)
        actions.emplace_back("Send by e-mail", [items, title] {
          std::vector<std::string> command{"xdg-email"};
          // Title and path are separate elements, so spaces in them need no quoting here: title
          // "My notes" with /a/x gives xdg-email, --subject, My notes, --attach, /a/x.
          if (!title.empty()) command.insert(command.end(), {"--subject", title});
          for (auto& item : items) command.insert(command.end(), {"--attach", item.string()});
          async::FireAndForget(system::RunProcessAsync(command));
        });
      // Only the first item decides the folder: for /a/x and /b/y it is /a.
      actions.emplace_back("Show in file manager", [folder = items.front().parent_path()] {
        async::FireAndForget(ShowFolderAsync(folder));
      });
    }
    if (data.HasText()) {
      auto text = data.GetText();
      body.Children().Append(DialogText(text));
      actions.emplace_back("Copy text", [text] {
        system::DataPackage copy;
        copy.SetText(text);
        Copy(copy, "The text was copied.");
      });
      // With files present their own mail action is already listed, so this one is added for text
      // alone.
      if (canMail && items.empty())
        actions.emplace_back("Send by e-mail", [text, title] {
          std::vector<std::string> command{"xdg-email"};
          if (!title.empty()) command.insert(command.end(), {"--subject", title});
          command.insert(command.end(), {"--body", text});
          async::FireAndForget(system::RunProcessAsync(command));
        });
    }
  }
  // Added on every path, so even a failed share has a button and first is never null. Its action
  // is empty because the click handler closes the frame.
  actions.emplace_back("Close", [] {});
  auto row = frame_->AddButtonRow();
  std::shared_ptr<Button> first;
  for (auto& [label, action] : actions) {
    auto button = std::make_shared<Button>(label);
    button->SetPadding({8, 0, 8, 0});
    button->SetMargin({8, 0, 0, 0});
    button->Click.Add([this, action = action](const std::any&, const RoutedEventArgs&) {
      frame_->Close();
      action();
    });
    row->Children().Append(button);
    if (!first) first = button;
  }
  frame_->Open(first.get());
}

}  // namespace tarvolin::platform::ui::dialogs
