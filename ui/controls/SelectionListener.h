// Keeps the selected items of a multiple-selection list and a bound list (Items) in step both ways,
// while IsTrack is on, and keeps an associated app bar open while anything is selected. The list is
// reached through a wrapper chosen by the registered mappings (list views by default); one wrapper
// serves a control for its lifetime. Changes of the bound list reach the selection through a helper
// while the list announces them. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/AppBar.h"
#include "platform/ui/IBindableList.h"
#include "platform/ui/INotifyCollectionChanged.h"
#include "platform/ui/ListViewBase.h"

namespace tarvolin::ui {

/// A uniform view of one selector control: its live selected items and its selection changes.
class SelectorWrapper {
 public:
  virtual ~SelectorWrapper() = default;
  platform::ui::DependencyObject* InternalControl() const { return internalControl_; }
  /// Stores the control, then lets the wrapper take hold of it.
  void SetInternalControl(platform::ui::DependencyObject* control) {
    internalControl_ = control;
    OnInitialize(control);
  }
  virtual platform::ui::SelectedItemCollection& SelectedItems() = 0;
  /// Raised with the wrapper (as SelectorWrapper*) as sender.
  platform::Event<const std::any&, const platform::ui::SelectionChangedEventArgs&> SelectionChanged;

 protected:
  virtual void OnInitialize(platform::ui::DependencyObject* control) {}
  void OnRaiseSelectionChangedEvent(const platform::ui::SelectionChangedEventArgs& args) {
    SelectionChanged.Invoke(std::any(this), args);
  }

 private:
  platform::ui::DependencyObject* internalControl_ = nullptr;
};

/// Follows a list view for the list's lifetime (the list keeps the wrapper that serves it).
class ListViewBaseWrapper : public SelectorWrapper {
 public:
  platform::ui::SelectedItemCollection& SelectedItems() override;

 protected:
  void OnInitialize(platform::ui::DependencyObject* control) override;

 private:
  platform::ui::ListViewBase* list_ = nullptr;
  // Lets the list's handler see that a wrapper made and dropped by CreateSelector is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SelectorWrapperMapping {
 public:
  virtual ~SelectorWrapperMapping() = default;
  virtual std::shared_ptr<SelectorWrapper> CreateWrapper(platform::ui::DependencyObject& control) = 0;
  virtual bool CanCreateWrapper(platform::ui::DependencyObject& control) = 0;
};

template <typename TSelector, typename TWrapper>
class TypedSelectorWrapperMapping final : public SelectorWrapperMapping {
 public:
  std::shared_ptr<SelectorWrapper> CreateWrapper(platform::ui::DependencyObject& control) override {
    auto wrapper = std::make_shared<TWrapper>();
    wrapper->SetInternalControl(&control);
    return wrapper;
  }
  bool CanCreateWrapper(platform::ui::DependencyObject& control) override {
    return dynamic_cast<TSelector*>(&control) != nullptr;
  }
};

/// Mirrors changes of the bound list into the wrapper's selection while the wrapper lives.
class CoupleItemsHelper {
 public:
  CoupleItemsHelper(const std::shared_ptr<SelectorWrapper>& wrapper, std::shared_ptr<platform::ui::IBindableVector> collection);
  ~CoupleItemsHelper();
  std::shared_ptr<platform::ui::IBindableVector> Collection() const { return collection_; }
  /// Lets go of the wrapper and stops following the list.
  void Clear();

 private:
  void OnCollectionChanged(const platform::ui::NotifyCollectionChangedEventArgs& args);
  void Unsubscribe();

  std::weak_ptr<SelectorWrapper> listView_;
  std::shared_ptr<platform::ui::IBindableVector> collection_;
  platform::ui::INotifyCollectionChanged* observableCollection_ = nullptr;
  platform::EventToken token_ = 0;
};

class SelectionListener {
 public:
  static const platform::ui::DependencyProperty* ItemsProperty();
  static const platform::ui::DependencyProperty* IsTrackProperty();
  static const platform::ui::DependencyProperty* CoupleItemsHelperProperty();
  static const platform::ui::DependencyProperty* AssociatedAppBarProperty();

  static std::shared_ptr<platform::ui::IBindableVector> GetItems(platform::ui::DependencyObject* obj);
  static void SetItems(platform::ui::DependencyObject* obj, std::shared_ptr<platform::ui::IBindableVector> value);
  static bool GetIsTrack(platform::ui::DependencyObject* obj);
  static void SetIsTrack(platform::ui::DependencyObject* obj, bool value);
  static std::shared_ptr<platform::ui::AppBar> GetAssociatedAppBar(platform::ui::DependencyObject* obj);
  static void SetAssociatedAppBar(platform::ui::DependencyObject* obj, std::shared_ptr<platform::ui::AppBar> value);

  /// The mappings asked by CreateSelector, in registration order (list views to ListViewBaseWrapper first).
  static std::vector<std::shared_ptr<SelectorWrapperMapping>>& Mappings();
  template <typename TSelector, typename TWrapper>
  static void AddMapping() {
    Mappings().push_back(std::make_shared<TypedSelectorWrapperMapping<TSelector, TWrapper>>());
  }
  /// A new wrapper from the last mapping that accepts `control`, or null.
  static std::shared_ptr<SelectorWrapper> CreateSelector(platform::ui::DependencyObject* control);
};

}  // namespace tarvolin::ui
