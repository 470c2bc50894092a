/*
 * Turns messages into length-prefixed frames and back, and moves them and file descriptors over a
 * socket. A sender fills a FrameBuilder and passes its bytes to SendAll. The receiver alternates
 * FrameReader's Fill and Next, then takes the values out of Fields in the order they were written,
 * since nothing in a frame names or types them. The opening frame goes through SendWithDescriptors
 * and ReceiveWithDescriptors instead, whose marker bytes FrameReader does not understand, so both
 * ends must use that pair together.
 */
#include "platform/archive/worker/WorkerProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvolin::platform::archive::worker {

// The first four bytes hold the place of the length, which is known only when Bytes() fills it in.
FrameBuilder::FrameBuilder(MessageType type) {
  bytes_.assign(4, '\0');
  bytes_.push_back(static_cast<char>(type));
}

FrameBuilder& FrameBuilder::U8(std::uint8_t value) {
  bytes_.push_back(static_cast<char>(value));
  return *this;
}

FrameBuilder& FrameBuilder::U32(std::uint32_t value) {
  bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  return *this;
}

FrameBuilder& FrameBuilder::U64(std::uint64_t value) {
  bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  return *this;
}

FrameBuilder& FrameBuilder::Str(std::string_view value) {
  U32(static_cast<std::uint32_t>(value.size()));
  bytes_.append(value);
  return *this;
}

// The length counts the type byte and the fields but not itself: a frame with a single U8 is 6
// bytes long and carries the length 2. It is worked out anew on each call.
const std::string& FrameBuilder::Bytes() {
  auto length = static_cast<std::uint32_t>(bytes_.size() - 4);
  std::memcpy(bytes_.data(), &length, sizeof length);
  return bytes_;
}

void Fields::Need(std::size_t n) const {
  // pos_ never passes size_, so the subtraction cannot wrap, whereas pos_ + n could for a huge n.
  if (size_ - pos_ < n) throw ProtocolError("a message of the archive engine is cut short");
}

std::uint8_t Fields::U8() {
  Need(1);
  return static_cast<std::uint8_t>(data_[pos_++]);
}

namespace {

/// Copies a number out of a message at `pos` (the caller checked the bytes are there) and moves past it.
template <typename T>
T TakeNumber(const char* data, std::size_t& pos) {
  T value;
  std::memcpy(&value, data + pos, sizeof value);
  pos += sizeof value;
  return value;
}

}  // namespace

std::uint32_t Fields::U32() {
  Need(sizeof(std::uint32_t));
  return TakeNumber<std::uint32_t>(data_, pos_);
}

std::uint64_t Fields::U64() {
  Need(sizeof(std::uint64_t));
  return TakeNumber<std::uint64_t>(data_, pos_);
}

std::string Fields::Str() {
  std::uint32_t length = U32();
  // Checked before the string is built, so a false length throws instead of allocating or reading
  // past the frame.
  Need(length);
  std::string value(data_ + pos_, length);
  pos_ += length;
  return value;
}

void Fields::Str(std::string& out) {
  std::uint32_t length = U32();
  Need(length);
  out.assign(data_ + pos_, length);
  pos_ += length;
}

// Does one successful read per call, which may bring part of a frame or several, so Next is called
// until it returns false. An error ends the stream just as a close does.
bool FrameReader::Fill(int fd) {
  if (start_ == end_) start_ = end_ = 0;
  // With 200 KiB filled of 256 and 150 of them consumed, the 50 unread move to the front and 206
  // are free, so the buffer need not grow.
  if (buffer_.size() - end_ < (64u << 10)) {
    // Keep unread bytes at the front, then make room for at least one more read.
    if (start_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    if (buffer_.size() - end_ < (64u << 10)) buffer_.resize(end_ + (256u << 10));
  }
  for (;;) {
    ssize_t n = ::recv(fd, buffer_.data() + end_, buffer_.size() - end_, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    end_ += static_cast<std::size_t>(n);
    return true;
  }
}

bool FrameReader::Next(MessageType& type, Fields& fields) {
  if (end_ - start_ < 4) return false;
  std::uint32_t length;
  std::memcpy(&length, buffer_.data() + start_, sizeof length);
  // A length of zero would leave no room for the type byte.
  if (length == 0 || length > maxFrame_) throw ProtocolError("the archive engine sent a malformed message");
  if (end_ - start_ - 4 < length) {
    // A frame larger than the buffer gets its whole room at once, bounded by maxFrame_; nothing is
    // consumed until it is complete.
    if (buffer_.size() - start_ < 4 + static_cast<std::size_t>(length)) buffer_.resize(start_ + 4 + length);
    return false;
  }
  const char* frame = buffer_.data() + start_ + 4;
  type = static_cast<MessageType>(frame[0]);
  // The fields point into buffer_ without a copy, so they must be read before the next call of
  // Next or Fill, either of which may move it.
  fields = Fields(frame + 1, length - 1);
  start_ += 4 + length;
  return true;
}

bool SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer an error here rather than a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// The kernel passes at most 253 descriptors with one message: more go in several batches, each riding
// on a byte of its own ahead of the frame, which says whether another batch follows.
constexpr std::size_t kDescriptorBatch = 250;
constexpr char kMoreBatches = 'm';
constexpr char kLastBatch = 'l';

// Descriptors need at least one byte of ordinary data to ride on a stream socket; the marker is
// that byte.
bool SendBatch(int fd, char marker, const int* fds, std::size_t count) {
  std::vector<char> control(CMSG_SPACE(sizeof(int) * std::max<std::size_t>(count, 1)));
  struct iovec io {};
  io.iov_base = &marker;
  io.iov_len = 1;
  struct msghdr msg {};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  if (count > 0) {
    msg.msg_control = control.data();
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    struct cmsghdr* header = CMSG_FIRSTHDR(&msg);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(header), fds, sizeof(int) * count);
  }
  for (;;) {
    ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

bool ReceiveExactly(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::recv(fd, data + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

/// Receives one batch; its marker, or 0 when the peer is gone.
char ReceiveBatch(int fd, std::vector<int>& fds) {
  char marker = 0;
  std::vector<char> control(CMSG_SPACE(sizeof(int) * 253));
  struct iovec io {};
  io.iov_base = &marker;
  io.iov_len = 1;
  struct msghdr msg {};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control.data();
  msg.msg_controllen = control.size();
  ssize_t n;
  do {
    // The one-byte buffer keeps the read from running into the next batch or the frame. The
    // descriptors arrive already close-on-exec, leaving no moment in which a spawned process could
    // inherit them.
    n = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return 0;
  for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int received;
      std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      fds.push_back(received);
    }
  }
  return marker;
}

}  // namespace

bool SendWithDescriptors(int fd, const std::string& bytes, const std::vector<int>& fds) {
  std::size_t sent = 0;
  // Runs once even without descriptors, because the receiver waits for a last marker. 600
  // descriptors go as 250, 250 and 100, marked m, m and l; 500 go as two batches, the second
  // marked l.
  do {
    std::size_t count = std::min(kDescriptorBatch, fds.size() - sent);
    bool last = sent + count == fds.size();
    if (!SendBatch(fd, last ? kLastBatch : kMoreBatches, fds.data() + sent, count)) return false;
    sent += count;
  } while (sent < fds.size());
  return SendAll(fd, bytes);
}

// Reads not a byte beyond the frame, so a FrameReader can take over the socket afterwards. The
// frame comes back without its length, its type at index 0. The caller owns the descriptors added
// to fds.
bool ReceiveWithDescriptors(int fd, std::string& frame, std::vector<int>& fds, std::size_t maxFrame) {
  for (;;) {
    char marker = ReceiveBatch(fd, fds);
    if (marker == kLastBatch) break;
    if (marker != kMoreBatches) return false;
  }
  char prefix[4];
  if (!ReceiveExactly(fd, prefix, sizeof prefix)) return false;
  std::uint32_t length;
  std::memcpy(&length, prefix, sizeof length);
  if (length == 0 || length > maxFrame) return false;
  frame.resize(length);
  return ReceiveExactly(fd, frame.data(), length);
}

}  // namespace tarvolin::platform::archive::worker
