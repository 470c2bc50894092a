// The end of the task runtime, and the threads it keeps track of for that end. Before main returns,
// the application (and every test program) calls ShutdownRuntime. From then on none of our threads
// runs code while exit destroys the statics and the libraries clean up after themselves, and none
// ends meanwhile: a thread that ends runs the thread-exit clean-up of the libraries it used
// (OpenSSL's, which libcurl brings), and that clean-up must not meet their process-exit clean-up.
#pragma once

#include <chrono>
#include <functional>

namespace tarvolin::platform::async {

/// Lets the work of the default thread pool end (engine runs and their supervision, transfers,
/// writes) for `limit` at most, then stops the pool, the waiter threads and the system clocks'
/// timer threads, in that order (pool work may still need a timer, such as a transfer's time-out, or a
/// waiter). What ended is joined; a thread still busy then never runs anything afterwards. True when
/// everything ended within `limit`.
bool ShutdownRuntime(std::chrono::steady_clock::duration limit);

/// For a wait outside the process that may last long (a child program): runs `wait` on a thread of its
/// own, then the function it returns, which hands the outcome over (completes a task). Once the
/// runtime is shut down nothing more is handed over: a thread whose wait ends later stays blocked
/// for good. The thread is joined after it has ended, by a later call or by ShutdownRuntime.
void StartWaiterThread(std::function<std::function<void()>()> wait);

}  // namespace tarvolin::platform::async
