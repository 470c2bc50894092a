// A real HTTP server on 127.0.0.1 for tests that talk to a server: cpp-httplib on a free port, run
// on its own thread. Register handlers on Server() before Start(); every request that reaches the
// server is recorded. Gate lets a handler hold its answer until the test opens it, so time-outs and
// cancellation can be tested without waiting on wall time. A request is recorded once its handler
// has run.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvolin::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;
  /// The request target as sent: the path with its query.
  std::string target;

  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

/// A one-way door: Wait() blocks until Open() (or until a generous safety limit, so a broken test
/// fails instead of hanging). Entered() counts the threads that reached the door.
class Gate {
 public:
  Gate() = default;
  ~Gate();
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  void Open();
  /// True when opened, false when the safety limit passed.
  bool Wait();
  /// Blocks until `count` threads have reached Wait().
  bool WaitForEntered(int count);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int entered_ = 0;
  int inside_ = 0;
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  httplib::Server& Server() { return server_; }
  /// Starts serving on the thread of its own; later calls do nothing.
  void Start();
  /// "http://127.0.0.1:{port}".
  std::string BaseUrl() const;
  int Port() const { return port_; }

  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

/// A bare TCP server on 127.0.0.1 that answers one connection with a fixed answer and keeps the raw
/// bytes of the request, for the few tests that need to see exactly what went over the wire (the
/// order of header lines, which a parsed request no longer shows).
class RawLoopbackServer {
 public:
  explicit RawLoopbackServer(std::string answer);
  ~RawLoopbackServer();
  RawLoopbackServer(const RawLoopbackServer&) = delete;
  RawLoopbackServer& operator=(const RawLoopbackServer&) = delete;

  std::string BaseUrl() const;
  /// The request as received (head and body); waits for the connection to finish.
  std::string RawRequest();

 private:
  void Serve();

  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string raw_;
};

}  // namespace tarvolin::testing
