#include "platform/window/DispatcherSource.h"

#include <glib.h>

namespace tarvolin::platform::window {

struct DispatcherSource::Source {
  GSource base;
  DispatcherSource* owner;
};

namespace {

GSourceFuncs& Functions() {
  static GSourceFuncs functions{};
  return functions;
}

}  // namespace

DispatcherSource::DispatcherSource(std::shared_ptr<async::Dispatcher> dispatcher, GMainContext* context)
    : dispatcher_(std::move(dispatcher)) {
  auto& functions = Functions();
  functions.prepare = &DispatcherSource::Prepare;
  functions.check = &DispatcherSource::Check;
  functions.dispatch = &DispatcherSource::Dispatch;
  source_ = g_source_new(&functions, sizeof(Source));
  reinterpret_cast<Source*>(source_)->owner = this;
  g_source_set_name(source_, "tarvolin dispatcher");
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  GMainContext* target = context ? context : g_main_context_default();
  g_source_attach(source_, target);
  // The handler may still run on another thread after this object is gone (a post that copied it
  // just before SetWakeHandler(nullptr)), so it holds its own reference to the context.
  std::shared_ptr<GMainContext> held(g_main_context_ref(target), g_main_context_unref);
  dispatcher_->SetWakeHandler([held] { g_main_context_wakeup(held.get()); });
  if (dispatcher_->HasPending()) g_main_context_wakeup(target);
}

DispatcherSource::~DispatcherSource() {
  dispatcher_->SetWakeHandler(nullptr);
  g_source_destroy(source_);
  g_source_unref(source_);
}

int DispatcherSource::Prepare(GSource* source, int* timeout) {
  *timeout = -1;
  return reinterpret_cast<Source*>(source)->owner->dispatcher_->HasPending();
}

int DispatcherSource::Check(GSource* source) {
  return reinterpret_cast<Source*>(source)->owner->dispatcher_->HasPending();
}

int DispatcherSource::Dispatch(GSource* source, int (*)(void*), void*) {
  auto* owner = reinterpret_cast<Source*>(source)->owner;
  // The owner may be destroyed by the work it runs (the loop ending); keep what is needed.
  auto dispatcher = owner->dispatcher_;
  const gint64 end = g_get_monotonic_time() + TurnBudgetMicroseconds;
  // A failing work item never unwinds through GLib: the dispatcher hands its failure to the
  // unhandled-error handler and goes on.
  while (dispatcher->RunOne()) {
    if (g_source_is_destroyed(source) || g_get_monotonic_time() >= end) break;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace tarvolin::platform::window
