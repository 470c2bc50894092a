// A command of a message dialog: its label, an identifier of the caller's choice, and what runs when
// the user picks it (the dialog invokes it before ShowAsync completes).
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace tarvolin::platform::ui {

class IUICommand {
 public:
  virtual ~IUICommand() = default;
  virtual std::string Label() const = 0;
  virtual std::any Id() const = 0;
  /// Runs the command's handler, if it has one.
  virtual void Invoke() = 0;
};

class UICommand : public IUICommand, public std::enable_shared_from_this<UICommand> {
 public:
  using InvokedHandler = std::function<void(const std::shared_ptr<IUICommand>& command)>;

  UICommand() = default;
  explicit UICommand(std::string label, InvokedHandler invoked = {}, std::any id = {})
      : label_(std::move(label)), invoked_(std::move(invoked)), id_(std::move(id)) {}

  std::string Label() const override { return label_; }
  void SetLabel(std::string label) { label_ = std::move(label); }
  std::any Id() const override { return id_; }
  void SetId(std::any id) { id_ = std::move(id); }
  const InvokedHandler& Invoked() const { return invoked_; }
  void SetInvoked(InvokedHandler handler) { invoked_ = std::move(handler); }
  void Invoke() override {
    if (invoked_) invoked_(shared_from_this());
  }

 private:
  std::string label_;
  InvokedHandler invoked_;
  std::any id_;
};

}  // namespace tarvolin::platform::ui
