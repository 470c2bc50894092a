/*
 * Gives tests local HTTP peers that run on threads of their own, plus a gate for holding threads
 * at a chosen point. The parsed server binds its port when constructed but answers only after
 * Start(), and its request list is shared with the server's threads under a mutex. The raw server
 * takes one connection as soon as it is constructed and hands over its bytes by joining its
 * thread. Both destructors must get their thread out of a blocking call before they can join it.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tarvolin::testing {

namespace {
constexpr auto SafetyLimit = std::chrono::seconds(60);
}

void Gate::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  changed_.notify_all();
}

Gate::~Gate() {
  // A handler thread woken by Open() may not have left Wait() yet when the test that owns the gate
  // ends: open the gate and wait for every such thread before the mutex goes away.
  std::unique_lock lock(mutex_);
  open_ = true;
  changed_.notify_all();
  // Wait() lowers inside_ and notifies while holding this mutex, so zero here means that no waiter
  // will touch the counters again.
  changed_.wait(lock, [&] { return inside_ == 0; });
}

bool Gate::Wait() {
  std::unique_lock lock(mutex_);
  ++entered_;
  ++inside_;
  changed_.notify_all();
  // One condition variable serves several predicates, which is why each change wakes all waiters.
  // open_ is never reset, so a late caller passes straight through.
  bool opened = changed_.wait_for(lock, SafetyLimit, [&] { return open_; });
  --inside_;
  changed_.notify_all();
  return opened;
}

bool Gate::WaitForEntered(int count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, SafetyLimit, [&] { return entered_ >= count; });
}

LoopbackHttpServer::LoopbackHttpServer() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the loopback HTTP server could not bind a port");
  // Recorded after the handler (the body has been read by then) and before the answer is written,
  // so a client that has its answer finds its request recorded.
  server_.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    RecordedRequest record{request.method, request.path, request.headers, request.body, request.target};
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
  });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The socket is bound from construction; only a running server closes it on stop().
  if (!thread_.joinable()) Start();
  while (!server_.is_running() && !listenEnded_) std::this_thread::yield();
  // The loop above makes sure stop() meets a running server; listenEnded_ ends that loop when
  // listening has already returned and is_running() would stay false.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackHttpServer::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    listenEnded_ = true;
  });
}

std::string LoopbackHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackHttpServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

RawLoopbackServer::RawLoopbackServer(std::string answer) : answer_(std::move(answer)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the raw loopback server could not listen");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

RawLoopbackServer::~RawLoopbackServer() {
  ::shutdown(listener_, SHUT_RDWR);
  // On Linux the shutdown makes a pending accept() fail, so Serve() returns. The descriptor is
  // closed only after the join because the thread still uses it.
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

std::string RawLoopbackServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string RawLoopbackServer::RawRequest() {
  // raw_ has no lock: joining the thread that fills it is what orders this read after the last
  // append.
  if (thread_.joinable()) thread_.join();
  return raw_;
}

void RawLoopbackServer::Serve() {
  int connection = ::accept(listener_, nullptr, nullptr);
  if (connection < 0) return;
  char buffer[4096];
  std::size_t expected = std::string::npos;
  while (true) {
    auto headEnd = raw_.find("\r\n\r\n");
    if (headEnd != std::string::npos && expected == std::string::npos) {
      // Worked out once, when the blank line has arrived: a head whose blank line starts at 96,
      // with a Content-Length of 5, gives 96 + 4 + 5 = 105 bytes. Without that header the request
      // ends with its head.
      expected = headEnd + 4;
      auto at = raw_.find("Content-Length: ");
      if (at != std::string::npos && at < headEnd) expected += std::stoul(raw_.substr(at + 16));
    }
    if (expected != std::string::npos && raw_.size() >= expected) break;
    auto count = ::recv(connection, buffer, sizeof(buffer), 0);
    if (count <= 0) break;
    raw_.append(buffer, static_cast<std::size_t>(count));
  }
  ::send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
  ::close(connection);
}

}  // namespace tarvolin::testing
