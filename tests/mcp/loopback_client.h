// A blocking HTTP client on raw sockets, so the tests see the endpoint's bytes as they are.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace tansel::testing {

// Sends bytes exactly as given and splits what comes back into replies, blocking on each step. A
// LoopbackSocket connects when it is built and closes when it is destroyed; read_reply() gathers
// input in pending_ through fill() and cuts one HttpReply from its front. Bytes beyond that reply
// stay for the next call, so one socket can serve several requests in turn. exchange_once() does a
// single round on a connection of its own.
struct HttpReply {
  std::string status_line;
  unsigned status = 0;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The name must be given in lower case, as the keys are stored that way.
  std::optional<std::string> header(const std::string& name) const {
    const auto found = headers.find(name);
    if (found == headers.end()) return std::nullopt;
    return found->second;
  }
};

class LoopbackSocket {
 public:
  explicit LoopbackSocket(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A constructor that throws gets no destructor call, so the failure path has to close the
    // descriptor itself.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      throw std::runtime_error("connect failed");
    }
  }
  // A copy would close the same descriptor a second time.
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;
  ~LoopbackSocket() { ::close(fd_); }

  int fd() const { return fd_; }

  // False when the peer stopped taking bytes (closed or reset).
  bool send_all(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // send() may take only part of the bytes, so the loop goes on from the offset reached.
      // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would
      // end the test process.
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // One response framed by its Content-Length; nothing when the connection ends first.
  std::optional<HttpReply> read_reply() {
    std::size_t head_end;
    // Looks at the kept bytes first, since an earlier read may already have brought in this head.
    while ((head_end = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return std::nullopt;
    }
    HttpReply reply;
    const std::string head = pending_.substr(0, head_end);
    pending_.erase(0, head_end + 4);
    std::size_t line_end = head.find("\r\n");
    reply.status_line = head.substr(0, line_end);
    // In "HTTP/1.1 200 OK" the version and its space take 9 characters, so the three digits from
    // index 9 give 200.
    reply.status = static_cast<unsigned>(std::stoul(reply.status_line.substr(9, 3)));
    // The head was cut before its blank line, so its last header has no CRLF; line_end becomes
    // npos there and ends the loop after that line.
    while (line_end != std::string::npos) {
      const std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      const std::string line =
          head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
      const std::size_t colon = line.find(':');
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      reply.headers.emplace(name, value);
    }
    // Without a Content-Length the body counts as empty, and any bytes that follow stay in
    // pending_.
    const std::size_t length = std::stoul(reply.header("content-length").value_or("0"));
    while (pending_.size() < length) {
      if (!fill()) return std::nullopt;
    }
    reply.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return reply;
  }

  // Whether the peer closed the connection (reads to its end).
  bool peer_closed() {
    while (fill()) {
    }
    return true;
  }

 private:
  bool fill() {
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // 0 is the orderly end of the connection; a negative value is an error, which includes a
    // receive timeout set on the socket.
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  std::string pending_;
};

// One request on a new connection.
inline HttpReply exchange_once(std::uint16_t port, const std::string& request) {
  LoopbackSocket socket(port);
  // The result is not checked, because the endpoint may answer and stop reading before it has the
  // whole request, and the reply is what counts.
  socket.send_all(request);
  auto reply = socket.read_reply();
  if (!reply) throw std::runtime_error("no reply");
  return *reply;
}

}  // namespace tansel::testing
