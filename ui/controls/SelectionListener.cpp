/*
 * Couples the selection of a list view with a bound list by means of attached properties. Turning
 * IsTrack on, or setting a new Items list while it is on, rebuilds the selection from the list and
 * stores a CoupleItemsHelper. Afterwards a change of the selection travels through the wrapper to
 * OnSelectorSelectionChanged, which updates the list and the app bar, and a change of the list
 * travels through the helper to the selection. The flags in ControlState keep mirrored changes
 * from being written back to the list, and the helper skips added or removed items on which the
 * selection already agrees.
 */
#include "ui/controls/SelectionListener.h"

#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/EventSubscriptions.h"
#include "ui/controls/detail/ControlSupport.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ui::markup::XamlRegistration;

namespace {

const XamlRegistration<SelectionListener> selectionListenerType("Tarvolin.Controls.SelectionListener", [](auto& t) {
  t.Attached({&SelectionListener::ItemsProperty, &SelectionListener::IsTrackProperty,
              &SelectionListener::AssociatedAppBarProperty});
});

constexpr const char* SelectionKey = "SelectionListener.SelectionChanged";
constexpr const char* NotMultipleMessage =
    "SelectionListener. You can't use selection listener if your SelectionMode is not Multiple";

using detail::Checked;

/// Where a control keeps the one wrapper that serves it, and whether its selection is being rebuilt.
struct ControlState {
  // The owning reference. The helper holds the wrapper weakly and the SelectionChanged handler
  // holds a raw pointer, so replacing the wrapper would cut both off.
  std::shared_ptr<SelectorWrapper> wrapper;
  // Set only by HandleSelectionChanged; while it is on, OnSelectorSelectionChanged touches neither
  // the list nor the app bar.
  bool rebuilding = false;
  // The bound list is being mirrored into the control: what the control then announces is already
  // in the list (or already gone from it) and is not mirrored back.
  bool following = false;
};

// The default is null and not a state object, because a default value is shared by all controls;
// StateOf gives each control its own.
const DependencyProperty* StateProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<ControlState>, SelectionListener>(
      "SelectionListenerState", nullptr);
  return p;
}

// Creates the state and the wrapper at the first use and returns the same ones later. If no
// mapping accepts the control, the exception leaves a state without a wrapper, and the next call
// tries again. The reference is valid as long as the control keeps its state.
ControlState& StateOf(DependencyObject& control) {
  auto state = control.Get<std::shared_ptr<ControlState>>(StateProperty());
  if (!state) {
    state = std::make_shared<ControlState>();
    control.SetValue(StateProperty(), std::any(state));
  }
  if (!state->wrapper) {
    state->wrapper = SelectionListener::CreateSelector(&control);
    if (!state->wrapper) throw platform::InvalidCastException("The selection listener needs a list view.");
  }
  return *state;
}

std::shared_ptr<CoupleItemsHelper> HelperOf(DependencyObject& d) {
  return d.Get<std::shared_ptr<CoupleItemsHelper>>(SelectionListener::CoupleItemsHelperProperty());
}

// The helper is cleared before the property is emptied, so it stops following the list even if
// someone else still holds a reference to it.
void DropHelper(DependencyObject& d) {
  if (auto helper = HelperOf(d)) helper->Clear();
  d.SetValue(SelectionListener::CoupleItemsHelperProperty(), std::any(std::shared_ptr<CoupleItemsHelper>()));
}

/// Rebuilds the control's selection from its bound list and couples the two.
void HandleSelectionChanged(DependencyObject& d, bool dropHelper, bool hasNewList) {
  auto& state = StateOf(d);
  if (dropHelper) DropHelper(d);
  // Items was set to null: the old helper is gone by now, and the selection stays as it is.
  if (!hasNewList) return;
  auto list = SelectionListener::GetItems(&d);
  if (list) {
    // The control's own changes during the rebuild are not mirrored back: they would take items out of
    // the new list that the old selection shared with it.
    state.rebuilding = true;
    try {
      // Only a failure of Clear is translated into the message about SelectionMode. Exceptions
      // from reading the list or from AppendRange pass through unchanged.
      try {
        state.wrapper->SelectedItems().Clear();
      } catch (const platform::InvalidOperationException&) {
        throw platform::ArgumentException(NotMultipleMessage);
      }
      // The items are collected first so that the selection is filled by a single AppendRange: a
      // list of three items makes one call, not three.
      std::vector<std::any> items;
      items.reserve(list->Size());
      for (std::size_t i = 0; i < list->Size(); ++i) items.push_back(list->GetAt(i));
      state.wrapper->SelectedItems().AppendRange(items);
    } catch (...) {
      // Without this an exception would leave the flag set, and every later change of the
      // selection would be ignored.
      state.rebuilding = false;
      throw;
    }
    state.rebuilding = false;
  }
  // Couples only after the refill, so the helper hears just the changes that follow. When tracking
  // is turned on before Items is set, `list` is null and the helper follows nothing; the helper
  // made for the first real list then replaces it.
  d.SetValue(SelectionListener::CoupleItemsHelperProperty(),
             std::any(std::make_shared<CoupleItemsHelper>(state.wrapper, list)));
}

void OnSelectorSelectionChanged(SelectorWrapper& wrapper, const SelectionChangedEventArgs& args) {
  auto control = wrapper.InternalControl();
  if (!control) return;
  auto state = control->Get<std::shared_ptr<ControlState>>(StateProperty());
  if (state && state->rebuilding) return;
  // `following` skips only the writing to the list, so the app bar still reacts to selection
  // changes that came from the list. A bound vector that is not an IBindableList is not written to
  // either.
  auto list = state && state->following ? nullptr : std::dynamic_pointer_cast<IBindableList>(SelectionListener::GetItems(control));
  if (list) {
    // Whole ranges at once: selecting all of a long list is one pass over it and one change of the list.
    if (!args.AddedItems.empty()) {
      // insert reports true only for an item not seen before, so listed items and repeats are left
      // out: with A and B in the list and B, C, C added, only one C is appended.
      auto listed = ItemSetOf(*list);
      std::vector<std::any> missing;
      for (const auto& added : args.AddedItems)
        if (listed.insert(added).second) missing.push_back(added);
      if (!missing.empty()) list->AppendItems(missing);
    }
    if (!args.RemovedItems.empty()) list->RemoveItems(args.RemovedItems);
  }
  if (auto appBar = SelectionListener::GetAssociatedAppBar(control)) {
    // Counts the live selection and not the event's items: when one of two selected items is
    // removed, one remains and the bar stays open. Being sticky, it is not dismissed by a tap
    // elsewhere while the user goes on selecting.
    bool any = wrapper.SelectedItems().Size() > 0;
    appBar->SetIsSticky(any);
    appBar->SetIsOpen(any);
  }
}

// StateOf comes first, so a control that no mapping accepts throws before any handler is attached.
void IsTrackPropertyChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
  auto& state = StateOf(d);
  if (std::any_cast<bool>(e.NewValue)) {
    // Checked apart from StateOf, because a mapping added with AddMapping may accept controls that
    // are not list views.
    if (!dynamic_cast<ListViewBase*>(&d)) throw platform::InvalidCastException("Tracking needs a list view.");
    // Turning tracking on again starts over: the previous helper is dropped, the handler attached once.
    HandleSelectionChanged(d, true, true);
    if (!EventSubscriptions::Get(d, SelectionKey)) {
      // A raw pointer is enough, as the handler is stored in the wrapper's own event. A shared
      // pointer captured there would make the wrapper keep itself alive.
      SelectorWrapper* wrapper = state.wrapper.get();
      auto token = wrapper->SelectionChanged.Add(
          [wrapper](const std::any&, const SelectionChangedEventArgs& args) { OnSelectorSelectionChanged(*wrapper, args); });
      EventSubscriptions::Set(d, SelectionKey, token);
    }
  } else if (auto token = EventSubscriptions::Take(d, SelectionKey)) {
    state.wrapper->SelectionChanged.Remove(token);
  }
}

// While tracking is off the list is only stored, and IsTrackPropertyChanged reads it later, so
// Items and IsTrack may be set in either order. Replacing one list by another gives true for both
// flags: the old helper is dropped and the selection rebuilt from the new list.
void OnSelectedItemsCollectionChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
  if (!SelectionListener::GetIsTrack(&d)) return;
  bool hadList = std::any_cast<std::shared_ptr<IBindableVector>>(e.OldValue) != nullptr;
  bool hasList = std::any_cast<std::shared_ptr<IBindableVector>>(e.NewValue) != nullptr;
  HandleSelectionChanged(d, hadList, hasList);
}

}  // namespace

// --- wrappers ---

void ListViewBaseWrapper::OnInitialize(DependencyObject* control) {
  auto list = dynamic_cast<ListViewBase*>(control);
  if (!list) throw platform::InvalidCastException("The control is not a list view.");
  list_ = list;
  // The handler's token is not kept, so the handler stays on the list even after the wrapper is
  // gone. `this` may be used only once the weak pointer has been locked.
  std::weak_ptr<bool> alive = alive_;
  list->SelectionChanged.Add([this, alive](const std::any&, const SelectionChangedEventArgs& args) {
    if (alive.lock()) OnRaiseSelectionChangedEvent(args);
  });
}

SelectedItemCollection& ListViewBaseWrapper::SelectedItems() {
  if (!list_) throw platform::InvalidOperationException("The wrapper has no list view.");
  return list_->SelectedItems();
}

// --- the helper ---

CoupleItemsHelper::CoupleItemsHelper(const std::shared_ptr<SelectorWrapper>& wrapper, std::shared_ptr<IBindableVector> collection)
    : listView_(wrapper), collection_(std::move(collection)) {
  // A list that does not announce its changes is held but not followed; the coupling then runs
  // only from the control to the list.
  if (auto observable = dynamic_cast<INotifyCollectionChanged*>(collection_.get())) {
    // A plain pointer into the object that collection_ keeps alive.
    observableCollection_ = observable;
    token_ = observable->CollectionChanged().Add(
        [this](const std::any&, const NotifyCollectionChangedEventArgs& args) { OnCollectionChanged(args); });
  }
}

// The list's handler captures `this`, so it has to be removed before the helper goes away.
CoupleItemsHelper::~CoupleItemsHelper() { Unsubscribe(); }

// Must run before collection_ is released, because observableCollection_ points into that object.
// A second call finds null and does nothing.
void CoupleItemsHelper::Unsubscribe() {
  if (observableCollection_ && token_) observableCollection_->CollectionChanged().Remove(token_);
  observableCollection_ = nullptr;
  token_ = 0;
}

void CoupleItemsHelper::Clear() {
  listView_.reset();
  if (collection_) {
    Unsubscribe();
    collection_.reset();
  }
}

void CoupleItemsHelper::OnCollectionChanged(const NotifyCollectionChangedEventArgs& args) {
  auto wrapper = listView_.lock();
  // The wrapper has gone while the helper is still referenced elsewhere; the helper detaches
  // itself at this first announcement after that.
  if (!wrapper) {
    Unsubscribe();
    collection_.reset();
    return;
  }
  auto& selected = wrapper->SelectedItems();
  std::shared_ptr<ControlState> state;
  if (auto control = wrapper->InternalControl()) state = control->Get<std::shared_ptr<ControlState>>(StateProperty());
  // Restores the flag on every way out, exceptions included. It goes back to the earlier value and
  // not to false, so that a nested announcement does not end the outer one's mirroring too soon.
  struct Following {
    ControlState* state;
    bool before;
    ~Following() {
      if (state) state->following = before;
    }
  } following{state.get(), state && state->following};
  if (state) state->following = true;
  switch (args.Action) {
    case NotifyCollectionChangedAction::Add: {
      // If the change began in the control, the item is already selected when the list announces
      // it. Nothing is left to add, and the round trip ends here.
      std::vector<std::any> added;
      for (const auto& item : args.NewItems)
        if (!selected.Contains(item)) added.push_back(item);
      if (!added.empty()) selected.AppendRange(added);
      break;
    }
    case NotifyCollectionChangedAction::Remove: {
      // The same test the other way round: an item the user has just deselected is no longer in
      // the selection and is skipped.
      std::vector<std::any> removed;
      for (const auto& item : args.OldItems)
        if (selected.Contains(item)) removed.push_back(item);
      if (!removed.empty()) selected.RemoveRange(removed);
      break;
    }
    case NotifyCollectionChangedAction::Reset:
      selected.Clear();
      break;
    default:
      break;
  }
}

// --- the attached properties ---

const DependencyProperty* SelectionListener::ItemsProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<IBindableVector>, SelectionListener>(
      "Items", nullptr, &OnSelectedItemsCollectionChanged);
  return p;
}
const DependencyProperty* SelectionListener::IsTrackProperty() {
  static auto p = DependencyProperty::RegisterAttached<bool, SelectionListener>("IsTrack", false, &IsTrackPropertyChanged);
  return p;
}
const DependencyProperty* SelectionListener::CoupleItemsHelperProperty() {
  // Registered under the name the toolkit gave it, whose first letter is the Cyrillic capital Es.
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<CoupleItemsHelper>, SelectionListener>(
      "\xD0\xA1oupleItemsHelper", nullptr);
  return p;
}
const DependencyProperty* SelectionListener::AssociatedAppBarProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<AppBar>, SelectionListener>("AssociatedAppBar", nullptr);
  return p;
}

std::shared_ptr<IBindableVector> SelectionListener::GetItems(DependencyObject* obj) {
  return Checked(obj).Get<std::shared_ptr<IBindableVector>>(ItemsProperty());
}
void SelectionListener::SetItems(DependencyObject* obj, std::shared_ptr<IBindableVector> value) {
  Checked(obj).SetValue(ItemsProperty(), std::any(std::move(value)));
}
bool SelectionListener::GetIsTrack(DependencyObject* obj) { return Checked(obj).Get<bool>(IsTrackProperty()); }
void SelectionListener::SetIsTrack(DependencyObject* obj, bool value) { Checked(obj).SetValue(IsTrackProperty(), value); }
// Unlike the accessors above, this one and its setter accept a null object: the getter returns
// null and the setter does nothing.
std::shared_ptr<AppBar> SelectionListener::GetAssociatedAppBar(DependencyObject* obj) {
  return obj ? obj->Get<std::shared_ptr<AppBar>>(AssociatedAppBarProperty()) : nullptr;
}
void SelectionListener::SetAssociatedAppBar(DependencyObject* obj, std::shared_ptr<AppBar> value) {
  if (obj) obj->SetValue(AssociatedAppBarProperty(), std::any(std::move(value)));
}

// Built at the first call, so AddMapping can be used even during the static initialization of
// another source file.
std::vector<std::shared_ptr<SelectorWrapperMapping>>& SelectionListener::Mappings() {
  static std::vector<std::shared_ptr<SelectorWrapperMapping>> mappings{
      std::make_shared<TypedSelectorWrapperMapping<ListViewBase, ListViewBaseWrapper>>()};
  return mappings;
}

std::shared_ptr<SelectorWrapper> SelectionListener::CreateSelector(DependencyObject* control) {
  if (!control) throw platform::ArgumentNullException("control");
  std::shared_ptr<SelectorWrapper> wrapper;
  // The loop does not stop at a match, so a mapping added later overrides the built-in one. If
  // both accept the control, both wrappers are created and the first is released on assignment;
  // its handler stays on the list, which is the case alive_ covers.
  for (const auto& mapping : Mappings())
    if (mapping->CanCreateWrapper(*control)) wrapper = mapping->CreateWrapper(*control);
  return wrapper;
}

}  // namespace tarvolin::ui
