// The worker's side: serves the one request the application sends over `socket` (descriptor 3 of
// the tarvolin-engine program), running the engine in this process, confined, and reporting entries,
// progress, password requests and the result back. Never returns: the process ends when the run does.
#pragma once

namespace tarvolin::platform::archive::worker {

[[noreturn]] void ServeWorker(int socket);

}  // namespace tarvolin::platform::archive::worker
