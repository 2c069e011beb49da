// The one translation unit of the endpoint that holds Beast.
#include "mcp/server.h"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

#include "mcp/transport.h"

namespace tansel::mcp {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr int kBacklog = 128;
// After a failed accept (no free descriptor, say) the loop waits this long rather than spin.
constexpr auto kAcceptPause = std::chrono::milliseconds(50);
// Answers under way when the endpoint stops are short (the relay ends every wait at once); a
// peer that keeps one from going out this long is cut off.
constexpr auto kStopGrace = std::chrono::seconds(1);
// A peer gets this long for a request's head, and a connection may idle this long between
// requests: half-open connections cannot pile up and take the descriptors the writer's books
// and crash journal need.
constexpr auto kHeadDeadline = std::chrono::seconds(10);
// A body of at most 1 MiB and an answer of any size have this long to go through.
constexpr auto kTransferDeadline = std::chrono::seconds(30);
// Connections served at once; one beyond them is closed as soon as it is accepted.
constexpr std::size_t kMaxConnections = 256;

using Strand = asio::strand<asio::io_context::executor_type>;
using Parser = http::request_parser<http::string_body>;
using Response = http::response<http::string_body>;

std::string_view view(beast::string_view text) {
  return {text.data(), text.size()};
}

Result<tcp::acceptor> listen_on(asio::io_context& context, std::uint16_t port) {
  tcp::acceptor acceptor(context);
  error_code error;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  acceptor.open(endpoint.protocol(), error);
  // Only SO_REUSEADDR, so a port in TIME_WAIT can be taken again; never a shared port.
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(kBacklog, error);
  if (error) return fail(AppError::io(error.message()));
  return acceptor;
}

Response reply(unsigned version, unsigned status, std::string body, std::string_view content_type) {
  Response response{static_cast<http::status>(status), version};
  if (!content_type.empty()) {
    response.set(http::field::content_type,
                 beast::string_view(content_type.data(), content_type.size()));
  }
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

Response plain_response(unsigned version, const PlainReply& plain) {
  Response response = reply(version, plain.status, plain.body, plain.content_type);
  if (plain.allow_post) response.set(http::field::allow, "POST");
  return response;
}

Response refusal_response(unsigned version, Refusal refusal) {
  const RefusalReply refused = refusal_reply(refusal);
  Response response = reply(version, refused.status, std::string(refused.body), "application/json");
  if (refusal == Refusal::Token) response.set(http::field::www_authenticate, "Bearer");
  return response;
}

enum class BodyRead { Complete, TooLarge, Failed };

// Reads a refused request's body and drops it, up to about kMaxBodyBytes in all, so that the
// peer is still reading when its answer comes; past that, or on a failure, the reading ends
// without a word (and the connection with the answer).
asio::awaitable<void> drop_body(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                Parser& parser) {
  error_code error;
  stream.expires_after(kTransferDeadline);
  while (!parser.is_done() && parser.get().body().size() <= kMaxBodyBytes) {
    co_await http::async_read_some(stream, buffer, parser,
                                   asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
  }
  parser.get().body().clear();
}

// Reads the body whole when it fits the limit; a body announced larger is not read at all.
asio::awaitable<BodyRead> read_body(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                    Parser& parser, std::string& failure) {
  if (parser.is_done()) co_return BodyRead::Complete;
  stream.expires_after(kTransferDeadline);
  if (const auto length = parser.content_length(); length && *length > kMaxBodyBytes) {
    co_return BodyRead::TooLarge;
  }
  parser.body_limit(kMaxBodyBytes);
  error_code error;
  co_await http::async_read(stream, buffer, parser,
                            asio::redirect_error(asio::use_awaitable, error));
  if (error == http::error::body_limit) co_return BodyRead::TooLarge;
  if (error) {
    failure = error.message();
    co_return BodyRead::Failed;
  }
  co_return BodyRead::Complete;
}

asio::awaitable<Response> handle_mcp_http_request(beast::tcp_stream& stream,
                                                  beast::flat_buffer& buffer, Parser& parser,
                                                  const McpHttpShared& shared) {
  const auto& request = parser.get();
  const unsigned version = request.version();
  const HeaderLookup header = [&request](std::string_view name) -> std::optional<std::string_view> {
    const auto found = request.find(beast::string_view(name.data(), name.size()));
    if (found == request.end()) return std::nullopt;
    return view(found->value());
  };
  const std::string_view target = view(request.target());
  std::string failure;
  if (const auto refusal = judge_request(header("origin"), header("authorization"), target,
                                         *shared.token, shared.port)) {
    co_await drop_body(stream, buffer, parser);
    co_return refusal_response(version, *refusal);
  }
  if (auto refused = check_request_head({view(request.method_string()), target, header})) {
    co_return plain_response(version, *refused);
  }
  switch (co_await read_body(stream, buffer, parser, failure)) {
    case BodyRead::TooLarge:
      co_return plain_response(version, body_too_large_reply());
    case BodyRead::Failed:
      co_return plain_response(version, body_unreadable_reply(failure));
    case BodyRead::Complete:
      break;
  }
  auto message = read_request_body(request.body(), header);
  if (auto* plain = std::get_if<PlainReply>(&message)) co_return plain_response(version, *plain);
  const JsonRpcRequest& call = std::get<JsonRpcRequest>(message);
  // The front end may take its time to answer (the relay bounds that wait itself).
  stream.expires_never();
  const std::shared_ptr<McpService> service = shared.services();
  const JsonRpcAnswer answer = co_await service->answer(call);
  co_return reply(version, 200, jsonrpc_response(call.id, answer).dump(), "application/json");
}

}  // namespace

struct AcceptLoop::Impl {
  Impl(asio::io_context& runtime, tcp::acceptor listener, std::shared_ptr<McpHttpShared> endpoint)
      : context(runtime),
        strand(asio::make_strand(runtime)),
        acceptor(std::move(listener)),
        grace(strand),
        shared(std::move(endpoint)) {}

  struct Connection {
    Strand strand;
    std::weak_ptr<beast::tcp_stream> stream;
    // Between a request's head and the end of its answer: the stop lets the answer go out.
    bool answering = false;
  };

  asio::io_context& context;
  Strand strand;
  tcp::acceptor acceptor;
  // After the stop, how long an answer under way may take before its connection is closed.
  asio::steady_timer grace;
  std::shared_ptr<McpHttpShared> shared;

  std::mutex mutex;
  bool stopped = false;
  bool loop_ended = false;
  std::size_t tasks = 1;  // the accept loop and each connection
  std::uint64_t next_connection = 0;
  std::map<std::uint64_t, Connection> connections;
};

namespace {

void close_stream(const Strand& strand, std::weak_ptr<beast::tcp_stream> stream) {
  asio::post(strand, [stream = std::move(stream)] {
    if (auto open = stream.lock()) {
      error_code ignored;
      open->socket().close(ignored);
    }
  });
}

// Whether a request may be answered: not once the stop has come.
bool begin_answer(AcceptLoop::Impl& impl, std::uint64_t connection) {
  const std::lock_guard lock(impl.mutex);
  if (impl.stopped) return false;
  impl.connections.at(connection).answering = true;
  return true;
}

// Whether the connection may wait for another request: not once the stop has come.
bool end_answer(AcceptLoop::Impl& impl, std::uint64_t connection) {
  const std::lock_guard lock(impl.mutex);
  impl.connections.at(connection).answering = false;
  return !impl.stopped;
}

// The accept loop's record outlives this task: the task's completion handler holds the loop.
asio::awaitable<void> serve_mcp_connection(AcceptLoop::Impl& impl, std::uint64_t id,
                                           std::shared_ptr<beast::tcp_stream> stream) {
  const std::shared_ptr<McpHttpShared> shared = impl.shared;
  beast::flat_buffer buffer;
  error_code error;
  for (;;) {
    Parser parser;
    // The body's limit is applied once the gate has judged the head (an empty optional would
    // count as a limit of nothing in this Beast).
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    stream->expires_after(kHeadDeadline);
    co_await http::async_read_header(*stream, buffer, parser,
                                     asio::redirect_error(asio::use_awaitable, error));
    // A request whose head came after the stop is not taken up: the connection was idle then.
    if (error || !begin_answer(impl, id)) break;
    Response response = co_await handle_mcp_http_request(*stream, buffer, parser, *shared);
    // A body left unread cannot be skipped safely: the connection ends with this answer.
    response.keep_alive(parser.get().keep_alive() && parser.is_done());
    stream->expires_after(kTransferDeadline);
    co_await http::async_write(*stream, response, asio::redirect_error(asio::use_awaitable, error));
    if (!end_answer(impl, id) || error || !response.keep_alive()) break;
  }
  stream->socket().shutdown(tcp::socket::shutdown_send, error);
  stream->socket().close(error);
}

}  // namespace

AcceptLoop::AcceptLoop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AcceptLoop::~AcceptLoop() = default;

bool AcceptLoop::has_ended() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->loop_ended;
}

void AcceptLoop::stop() {
  {
    const std::lock_guard lock(impl_->mutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
    for (auto& [id, connection] : impl_->connections) {
      if (!connection.answering) close_stream(connection.strand, connection.stream);
    }
  }
  asio::post(impl_->strand, [self = shared_from_this()] {
    Impl& impl = *self->impl_;
    error_code ignored;
    impl.acceptor.close(ignored);
    impl.grace.expires_after(kStopGrace);
    impl.grace.async_wait([self](error_code error) {
      if (error) return;
      const std::lock_guard lock(self->impl_->mutex);
      for (auto& [id, connection] : self->impl_->connections) {
        close_stream(connection.strand, connection.stream);
      }
    });
  });
}

void AcceptLoop::task_ended(std::optional<std::uint64_t> connection) {
  bool last = false;
  {
    const std::lock_guard lock(impl_->mutex);
    if (connection) impl_->connections.erase(*connection);
    last = --impl_->tasks == 0;
  }
  if (!last) return;
  asio::post(impl_->strand, [self = shared_from_this()] { self->impl_->grace.cancel(); });
  ended_.set();
}

asio::awaitable<void> AcceptLoop::accept_connections(std::shared_ptr<AcceptLoop> self) {
  Impl& impl = *self->impl_;
  try {
    asio::steady_timer pause(impl.strand);
    for (;;) {
      Strand connection_strand = asio::make_strand(impl.context);
      error_code error;
      tcp::socket socket = co_await impl.acceptor.async_accept(
          connection_strand, asio::redirect_error(asio::use_awaitable, error));
      std::unique_lock lock(impl.mutex);
      if (impl.stopped) break;
      if (error) {
        lock.unlock();
        pause.expires_after(kAcceptPause);
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
        continue;
      }
      if (impl.connections.size() >= kMaxConnections) {
        // Refused: closed at once, so the peer learns it and no descriptor stays taken.
        socket.close(error);
        continue;
      }
      const std::uint64_t id = impl.next_connection++;
      auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
      impl.connections.emplace(id, Impl::Connection{connection_strand, stream});
      ++impl.tasks;
      lock.unlock();
      asio::co_spawn(connection_strand, serve_mcp_connection(impl, id, std::move(stream)),
                     [self, id](std::exception_ptr) { self->task_ended(id); });
    }
  } catch (...) {
    // Whatever went wrong, the loop winds down like a stopped one.
  }
  self->stop();
  const std::lock_guard lock(impl.mutex);
  impl.loop_ended = true;
}

std::shared_ptr<AcceptLoop> AcceptLoop::start(asio::io_context& context, tcp::acceptor listener,
                                              std::shared_ptr<McpHttpShared> shared) {
  auto loop = std::shared_ptr<AcceptLoop>(
      new AcceptLoop(std::make_unique<Impl>(context, std::move(listener), std::move(shared))));
  asio::co_spawn(loop->impl_->strand, accept_connections(loop),
                 [loop](std::exception_ptr) { loop->task_ended(std::nullopt); });
  return loop;
}

Result<tcp::acceptor> bind_mcp_listener(asio::io_context& context,
                                        const std::vector<std::uint16_t>& ports) {
  for (const std::uint16_t port : ports) {
    if (auto listener = listen_on(context, port)) return listener;
  }
  return listen_on(context, 0);
}

}  // namespace tansel::mcp
