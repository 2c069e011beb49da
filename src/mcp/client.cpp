/*
 * A small blocking HTTP/1.1 client for posts to the loopback address. http_post opens a new
 * connection for each call, sends the head and the body, reads until the peer closes, and hands
 * all the bytes to parse_http_answer; sse_first_data then picks the payload out of the answer. The
 * socket operations are asynchronous only so that run_until can put a time limit on them, and they
 * run one at a time on the calling thread.
 */
#include "mcp/client.h"

// clang-format off
#include <utility>  // before Asio with g++ 12
// clang-format on

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <optional>

#include "core/utf8.h"
#include "mcp/ascii.h"
#include "mcp/white_space.h"

namespace tansel::mcp {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// An answer larger than this is no answer of the endpoint's (its bodies are at most a few MiB).
constexpr std::size_t kMaxAnswerBytes = 64 * 1024 * 1024;

AppError invalid(std::string text) {
  return AppError::io(std::move(text));
}

AppError socket_error(const error_code& error) {
  return AppError::io(error.message());
}

AppError broken_chunked_body() {
  return invalid("broken chunked body");
}

// Reads digits of base 10 or 16 after an optional plus sign. Empty text, a foreign character or a
// value above `max` gives nothing.
std::optional<std::uint64_t> parse_number(std::string_view text, unsigned base, std::uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f') {
      digit = static_cast<unsigned>(ascii_lower(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // Tests before multiplying, so the arithmetic cannot overflow. With max 65535 and value 6553,
    // digit 5 passes since 65530 / 10 is 6553, but digit 6 fails since 65529 / 10 is 6552.
    if (value > (max - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

std::optional<std::pair<std::string, std::string>> parse_header_line(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(trim_white_space(line.substr(0, colon))),
                   std::string(trim_white_space(line.substr(colon + 1)))};
}

// Each round takes a size line, that many bytes and the two bytes that close the chunk.
// "4\r\nabcd\r\n0\r\n\r\n" gives "abcd". Data that runs out before the zero-size chunk is an
// error, so a cut-off body is not returned as a whole one.
Result<std::string> decode_chunked(std::string_view rest) {
  std::string body;
  for (;;) {
    if (rest.size() < 2) return fail(broken_chunked_body());
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return fail(broken_chunked_body());
    const std::string_view line = rest.substr(0, end);
    if (!is_valid_utf8(line)) return fail(broken_chunked_body());
    // Anything after a semicolon is a chunk extension and is dropped; without one, find gives npos
    // and the whole line is used.
    const auto size =
        parse_number(trim_white_space(line.substr(0, line.find(';'))), 16, UINT64_MAX);
    if (!size) return fail(broken_chunked_body());
    rest.remove_prefix(end + 2);
    // The zero-size chunk ends the body; trailer fields after it are not read.
    if (*size == 0) return body;
    if (*size > rest.size()) return fail(broken_chunked_body());
    body.append(rest.substr(0, *size));
    rest.remove_prefix(*size);
    if (rest.size() < 2) return fail(broken_chunked_body());
    rest.remove_prefix(2);
  }
}

// Runs the context until `done` or the limit; an operation still pending is cancelled.
bool run_until(asio::io_context& context, tcp::socket& socket, const bool& done,
               std::chrono::milliseconds limit) {
  // A context that ran out of work stays stopped, and run_for would return at once without this
  // restart.
  context.restart();
  context.run_for(limit);
  if (done) return true;
  error_code ignored;
  // The pending handler refers to the caller's local variables, so it must finish before this
  // function returns. The second run lets it complete with its cancelled result, and the answer is
  // still false although it has set `done`.
  socket.cancel(ignored);
  context.restart();
  context.run();
  return false;
}

}  // namespace

// The length counts the body's bytes. "Connection: close" is what lets http_post take the end of
// the stream as the end of the answer.
std::string request_head(std::uint16_t port, std::string_view path, const HeaderList& headers,
                         std::size_t body_length) {
  std::string head =
      "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nConnection: close\r\nContent-Length: " + std::to_string(body_length) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

Result<HttpAnswer> parse_http_answer(std::string_view received) {
  const std::size_t head_end = received.find("\r\n\r\n");
  if (received.size() < 4 || head_end == std::string_view::npos) {
    return fail(invalid("incomplete answer"));
  }
  const std::string head = to_utf8_lossy(received.substr(0, head_end));
  std::string_view lines = head;
  const std::size_t first_end = lines.find("\r\n");
  const std::string_view status_line = lines.substr(0, first_end);
  const std::size_t space = status_line.find(' ');
  if (space == std::string_view::npos) return fail(invalid("no status line"));
  const std::string_view after = status_line.substr(space + 1);
  // "HTTP/1.1 200 OK" gives 200, and so does a line without a reason phrase. The limit of 65535
  // makes the cast below lossless.
  const auto status = parse_number(after.substr(0, after.find(' ')), 10, 65535);
  if (!status) return fail(invalid("no status line"));
  HttpAnswer answer;
  answer.status = static_cast<std::uint16_t>(*status);
  // Each round drops the current line and reads the next, so the status line is skipped first.
  // Lines without a colon are passed over.
  while (lines.size() > 0) {
    const std::size_t end = lines.find("\r\n");
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 2);
    if (auto field = parse_header_line(lines.substr(0, lines.find("\r\n")))) {
      answer.headers.push_back(std::move(*field));
    }
  }
  // The offset belongs to `received`; the lossy conversion may have changed the length of `head`.
  const std::string_view rest = received.substr(head_end + 4);
  bool chunked = false;
  for (const auto& [name, value] : answer.headers) {
    if (equal_ignoring_case(name, "transfer-encoding") &&
        ascii_lowered(value).find("chunked") != std::string::npos) {
      chunked = true;
    }
  }
  if (!chunked) {
    answer.body = std::string(rest);
    return answer;
  }
  auto decoded = decode_chunked(rest);
  if (!decoded) return fail(decoded.error());
  answer.body = std::move(*decoded);
  return answer;
}

std::string sse_first_data(const HttpAnswer& answer) {
  const auto type = std::find_if(
      answer.headers.begin(), answer.headers.end(),
      [](const auto& field) { return equal_ignoring_case(field.first, "content-type"); });
  // The prefix test lets parameters through, as in "text/event-stream; charset=utf-8". Other
  // types, or none, return the body unchanged.
  if (type == answer.headers.end() || !type->second.starts_with("text/event-stream"))
    return answer.body;
  const std::string text = to_utf8_lossy(answer.body);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with("data:")) continue;
    const std::string_view payload = trim_white_space(line.substr(5));
    // Returns the first data line with content, without joining later ones. An empty data line
    // before it is skipped, and a stream with none gives an empty string.
    if (!payload.empty()) return std::string(payload);
  }
  return {};
}

// The limit applies to each connect, write and read separately, so a whole call can last longer
// than `timeout`.
Result<HttpAnswer> http_post(std::uint16_t port, std::string_view path, const HeaderList& headers,
                             std::string_view body, std::chrono::milliseconds timeout) {
  asio::io_context context;
  tcp::socket socket(context);
  error_code error;
  bool done = false;
  socket.async_connect({asio::ip::address_v4::loopback(), port}, [&](error_code result) {
    error = result;
    done = true;
  });
  if (!run_until(context, socket, done, timeout)) return fail(socket_error(asio::error::timed_out));
  if (error) return fail(socket_error(error));

  // The head goes in one piece, then the body; a failed send is kept for later.
  std::optional<error_code> send_failure;
  const std::string head = request_head(port, path, headers, body.size());
  for (const std::string_view piece : {std::string_view(head), body}) {
    // After a failed piece the rest is not sent, but reading still goes ahead: the peer may have
    // answered before taking the whole body.
    if (piece.empty() || send_failure) continue;
    done = false;
    asio::async_write(socket, asio::buffer(piece.data(), piece.size()),
                      [&](error_code result, std::size_t) {
                        if (result) send_failure = result;
                        done = true;
                      });
    // Replaces the cancellation error that the handler stored while run_until was ending the
    // write.
    if (!run_until(context, socket, done, timeout)) send_failure = asio::error::timed_out;
  }

  std::string received;
  std::optional<error_code> receive_failure;
  char buffer[16384];
  for (;;) {
    done = false;
    std::size_t got = 0;
    error_code result;
    socket.async_read_some(asio::buffer(buffer), [&](error_code e, std::size_t n) {
      result = e;
      got = n;
      done = true;
    });
    if (!run_until(context, socket, done, timeout)) {
      receive_failure = asio::error::timed_out;
      break;
    }
    received.append(buffer, got);
    // The peer closing the connection is the normal end of an answer, not a failure.
    if (result == asio::error::eof) break;
    if (result) {
      receive_failure = result;
      break;
    }
    // Checked after appending, so the text can exceed the limit by at most one buffer.
    if (received.size() > kMaxAnswerBytes) return fail(invalid("answer too large"));
  }
  socket.close(error);
  // Errors count only when nothing arrived; otherwise the parser decides whether the bytes form an
  // answer. With no bytes and no error, it reports an incomplete answer.
  if (received.empty() && receive_failure) return fail(socket_error(*receive_failure));
  if (received.empty() && send_failure) return fail(socket_error(*send_failure));
  return parse_http_answer(received);
}

}  // namespace tansel::mcp
