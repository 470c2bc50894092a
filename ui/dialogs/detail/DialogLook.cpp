#include "ui/dialogs/detail/DialogLook.h"

#include "platform/ui/Border.h"
#include "platform/ui/ControlTemplate.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "ui/dialogs/InputDialogBase.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/VisualState.h"
#include "platform/ui/VisualStateGroup.h"
#include "platform/ui/VisualStateManager.h"

namespace tarvolin::ui::detail {

using namespace platform::ui;

std::shared_ptr<Grid> MakeDialogBackdrop() {
  auto root = std::make_shared<Grid>();
  root->SetName("LayoutRoot");
  auto group = std::make_shared<VisualStateGroup>("PopupStates");
  for (auto [name, opacity] : {std::pair{"OpenPopupState", 1.0}, std::pair{"ClosedPopupState", 0.0}}) {
    auto fade = std::make_shared<DoubleAnimation>();
    fade->SetTo(opacity);
    fade->SetDuration(TimeSpan(DialogTransitionTime));
    Storyboard::SetTargetName(*fade, "LayoutRoot");
    Storyboard::SetTargetProperty(*fade, UIElement::OpacityProperty());
    auto storyboard = std::make_shared<Storyboard>();
    storyboard->Children().push_back(fade);
    group->States().push_back(std::make_shared<VisualState>(name, storyboard));
  }
  VisualStateManager::GetVisualStateGroups(*root).push_back(group);
  return root;
}

std::shared_ptr<Style> MakeInputDialogStyle(bool confirmation, const DependencyProperty* errorDetails) {
  auto look = std::make_shared<ControlTemplate>([confirmation, errorDetails](Control& templatedParent) -> std::shared_ptr<UIElement> {
    auto root = MakeDialogBackdrop();
    templatedParent.TemplateBind(*root, Panel::BackgroundProperty(), InputDialogBase::BackgroundScreenBrushProperty());
    auto card = std::make_shared<Border>();
    card->SetName("ContentBorder");
    card->SetHorizontalAlignment(HorizontalAlignment::Center);
    card->SetVerticalAlignment(VerticalAlignment::Center);
    card->SetPadding(Thickness(20));
    auto stack = std::make_shared<StackPanel>();
    auto title = std::make_shared<TextBlock>();
    title->SetName("TitleTextBlock");
    templatedParent.TemplateBind(*title, FrameworkElement::StyleProperty(), InputDialogBase::TitleStyleProperty());
    stack->Children().Append(title);
    auto text = std::make_shared<TextBlock>();
    text->SetName("TextTextBlock");
    text->SetTextWrapping(TextWrapping::Wrap);
    templatedParent.TemplateBind(*text, FrameworkElement::StyleProperty(), InputDialogBase::TextStyleProperty());
    stack->Children().Append(text);
    for (const char* name : {"InputTextBox", "InputSecondTextBox"}) {
      if (!confirmation && std::string(name) == "InputSecondTextBox") break;
      auto box = std::make_shared<PasswordBox>();
      box->SetName(name);
      box->SetWidth(400);
      templatedParent.TemplateBind(*box, FrameworkElement::StyleProperty(), InputDialogBase::InputTextStyleProperty());
      stack->Children().Append(box);
    }
    if (errorDetails) {
      auto error = std::make_shared<TextBlock>();
      error->SetName("ErrorDetailsTextBlock");
      error->SetTextWrapping(TextWrapping::Wrap);
      templatedParent.TemplateBind(*error, TextBlock::TextProperty(), errorDetails);
      stack->Children().Append(error);
    }
    auto buttons = std::make_shared<StackPanel>();
    buttons->SetName("ButtonsPanel");
    buttons->SetHorizontalAlignment(HorizontalAlignment::Center);
    templatedParent.TemplateBind(*buttons, StackPanel::OrientationProperty(),
                                 InputDialogBase::ButtonsPanelOrientationProperty());
    stack->Children().Append(buttons);
    card->SetChild(stack);
    root->Children().Append(card);
    return root;
  });
  auto style = std::make_shared<Style>();
  style->Add(Control::TemplateProperty(), std::any(look));
  return style;
}

void RegisterDefaultDialogStyle(const std::string& key, const std::shared_ptr<Style>& style) {
  if (!Style::DefaultStyleFor(key)) Style::RegisterDefaultStyle(key, style);
}

}  // namespace tarvolin::ui::detail
