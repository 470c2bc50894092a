/*
 * Builds the shared behaviour of streams on the virtual Read, Write and Flush: ready-made tasks
 * around them, loops that drain a stream, and the one-way disposed flag that derived classes test
 * with ThrowIfDisposed.
 */
#include "platform/io/Stream.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::io {

async::Task<std::size_t> Stream::ReadAsync(std::uint8_t* buffer, std::size_t count) {
  // An exception from Read travels in the task, so callers meet it when they await and not at the
  // call.
  try {
    return async::Task<std::size_t>::FromResult(Read(buffer, count));
  } catch (...) {
    return async::Task<std::size_t>::FromException(std::current_exception());
  }
}

async::Task<> Stream::WriteAsync(const std::uint8_t* buffer, std::size_t count) {
  try {
    Write(buffer, count);
    return async::CompletedTask();
  } catch (...) {
    return async::Task<>::FromException(std::current_exception());
  }
}

async::Task<> Stream::FlushAsync() {
  try {
    Flush();
    return async::CompletedTask();
  } catch (...) {
    return async::Task<>::FromException(std::current_exception());
  }
}

std::vector<std::uint8_t> Stream::ReadToEnd() {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    std::size_t n = Read(chunk, sizeof chunk);
    // Only 0 means the end; a short read just leads to another round.
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

void Stream::CopyTo(Stream& destination, std::size_t bufferSize) {
  if (bufferSize == 0) throw ArgumentOutOfRangeException("bufferSize");
  std::vector<std::uint8_t> chunk(bufferSize);
  for (;;) {
    std::size_t n = Read(chunk.data(), chunk.size());
    if (n == 0) break;
    destination.Write(chunk.data(), n);
  }
}

void Stream::Dispose() {
  if (disposed_) return;
  // Set before DisposeCore, so a nested or repeated Dispose returns at once even if DisposeCore
  // throws; within DisposeCore, members that call ThrowIfDisposed already throw.
  disposed_ = true;
  DisposeCore();
}

void Stream::ThrowIfDisposed() const {
  if (disposed_) throw ObjectDisposedException();
}

}  // namespace tarvolin::platform::io
