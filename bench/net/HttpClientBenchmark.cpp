// Round trips of the HTTP client against a server on loopback: the cost of one request (a fresh
// connection each time) for small and larger answers, plain and gzip-compressed.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <string>
#include <thread>

#include "platform/net/HttpClient.h"

namespace {

using tarvolin::platform::net::HttpClient;

class Server {
 public:
  Server() {
    server_.Get("/bytes", [](const httplib::Request& request, httplib::Response& response) {
      const auto size = std::stoul(request.get_param_value("n"));
      // text/plain lets the server compress when the client accepts gzip.
      response.set_content(std::string(size, 'a'), request.has_param("text") ? "text/plain" : "application/octet-stream");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~Server() {
    server_.stop();
    thread_.join();
  }
  std::string Url(std::size_t size, bool text) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/bytes?n=" + std::to_string(size) + (text ? "&text=1" : "");
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

Server& TheServer() {
  static Server server;
  return server;
}

void BM_HttpGet(benchmark::State& state) {
  HttpClient client;
  const auto size = static_cast<std::size_t>(state.range(0));
  const bool compressed = state.range(1) != 0;
  const auto url = TheServer().Url(size, compressed);
  for (auto _ : state) {
    auto response = client.GetAsync(url).Get();
    if (response.Content().size() != size) state.SkipWithError("short answer");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_HttpGet)->Args({1024, 0})->Args({1 << 20, 0})->Args({1 << 20, 1})->UseRealTime();

}  // namespace
