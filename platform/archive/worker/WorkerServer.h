// The worker's side: serves the one request the application sends over `socket` (descriptor 3 of
// the tarvolin-engine program), running the engine in this process, confined, and reporting entries,
// progress, password requests and the result back. Never returns: the process ends when the run does.
#pragma once

#include <string>

namespace tarvolin::platform::archive::worker {

[[noreturn]] void ServeWorker(int socket);

/// For test builds of the worker program only (the application's never sets it): code run inside the
/// confined worker at its run's first header read, with the fault the run was asked to act out.
void SetHeaderHookForTesting(void (*hook)(const std::string& fault));

}  // namespace tarvolin::platform::archive::worker
