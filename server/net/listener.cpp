/*
 * Accepts TCP connections on one port and serves each in its own coroutine, which reads HTTP
 * requests in a loop and either has the router answer them or turns the connection into a lobby
 * socket. A single thread runs the io context; the socket state and the per-address counts belong
 * to it and have no locks. Route handlers and the lobby's blocking work run on two thread pools
 * and hand their results back to that thread. runServer links all the parts before it runs the io
 * context, because no connection is accepted until then.
 */
#include "net/listener.h"

#include <array>
#include <boost/asio.hpp>
#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <thread>

#include "accounts/account_rules.h"
#include "accounts/hash_queue.h"
#include "lobby/hub.h"
#include "lobby/matchmaking.h"
#include "lobby/server_presets.h"
#include "log.h"
#include "net/origin_rules.h"
#include "net/router.h"
#include "net/static_files.h"
#include "net/url_text.h"
#include "play/play_clock.h"
#include "play/play_settings.h"
#include "play/rooms.h"
#include "play/store_ledger.h"
#include "security/rate_limiter.h"

namespace zorvan::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
// With this token a co_await yields a tuple that starts with the error code instead of throwing,
// so the loops below treat a lost connection as an ordinary value.
constexpr auto tuple_awaitable = asio::experimental::as_tuple(asio::use_awaitable);

// 65,536 bytes. A larger body is answered with 413, and the same number bounds how much is read
// and thrown away after a refusal.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// A frame this large is not a game message; above it the socket is closed,
// below it an oversized frame is only dropped.
constexpr std::size_t kMaxFrameBytesBeforeClose = 8 * 1024 * 1024;
// Limit on the unsent text held for one socket, so a client that stops reading cannot make the
// server's memory grow without end.
constexpr std::size_t kMaxQueuedBytes = 8 * 1024 * 1024;

// Gives the lobby its thread: tasks run on the io context, one at a time with the socket code, and
// only work that may block goes to the pool.
class AsioLobbyThread final : public LobbyThread {
  public:
    AsioLobbyThread(asio::io_context& io, asio::thread_pool& pool) : io_(io), pool_(pool) {}

    // Runs `work` on a pool thread and then `then` on the io thread. `then` follows even when
    // `work` threw a std::exception, which is only logged, so it must not assume that `work`
    // finished.
    void blocking(std::function<void()> work, std::function<void()> then) override {
        asio::post(pool_, [this, work = std::move(work), then = std::move(then)]() mutable {
            try {
                work();
            } catch (const std::exception& e) {
                logLine("lobby", std::string("error: ") + e.what());
            }
            asio::post(io_, std::move(then));
        });
    }
    void post(std::function<void()> task) override { asio::post(io_, std::move(task)); }
    // The handler holds the timer's shared pointer, which keeps the timer alive until it fires;
    // without that it would be destroyed on return and cancel its own wait. A cancelled wait drops
    // the task.
    void after(std::chrono::milliseconds delay, std::function<void()> task) override {
        auto timer = std::make_shared<asio::steady_timer>(io_, delay);
        timer->async_wait([timer, task = std::move(task)](beast::error_code ec) {
            if (!ec) task();
        });
    }

  private:
    asio::io_context& io_;
    asio::thread_pool& pool_;
};

// What every connection coroutine shares. It owns only the id counter and the socket counts; the
// rest refers to objects that runServer created.
struct Context {
    asio::io_context& io;
    asio::thread_pool& pool;
    Router& router;
    Hub& hub;
    const OriginRules& origins;
    bool trustProxy;
    int maxSocketsPerAddress;
    std::uint64_t nextPeerId = 1;
    // open lobby sockets by client address; only the io thread touches it
    std::map<std::string, std::size_t> socketsByAddress{};
};

// Counts one open lobby socket of an address for as long as it lives.
class SocketCount {
  public:
    // operator[] adds a zero entry for a new address, so the first socket brings the count to 1.
    SocketCount(Context& ctx, std::string address) : ctx_(ctx), address_(std::move(address)) {
        ++ctx_.socketsByAddress[address_];
    }
    // The entry goes with the last socket, so the map holds only addresses that have one open and
    // does not grow with every visitor.
    ~SocketCount() {
        auto it = ctx_.socketsByAddress.find(address_);
        if (it != ctx_.socketsByAddress.end() && --it->second == 0) ctx_.socketsByAddress.erase(it);
    }
    SocketCount(const SocketCount&) = delete;
    SocketCount& operator=(const SocketCount&) = delete;

  private:
    Context& ctx_;
    std::string address_;
};

// Answers the address used for logs, limits and the socket count. Without trustProxy the forwarded
// header is ignored, since a client could write anything into it. With it, "a, b" gives "b" and a
// single "a" gives "a".
std::string clientAddress(const Context& ctx, const tcp::socket& socket,
                          const http::request<http::string_body>& req) {
    beast::error_code ec;
    std::string address = socket.remote_endpoint(ec).address().to_string();
    if (ctx.trustProxy) {
        // the last hop is the one our own proxy added
        auto forwarded = req.find("X-Forwarded-For");
        if (forwarded != req.end()) {
            std::string list(forwarded->value());
            auto comma = list.rfind(',');
            std::string last = trimmed(comma == std::string::npos ? list : list.substr(comma + 1));
            // An empty or overlong entry leaves the socket's own address in place, which also
            // keeps the map keys and log lines short.
            if (!last.empty() && last.size() <= 64) address = last;
        }
    }
    return address;
}

// One lobby socket. `run` reads and `writeLoop` writes, both on the io thread; Beast allows one
// read and one write at a time, and `writing_` keeps the writes to one. It must be held by a
// shared_ptr, because both coroutines take shared_from_this().
class WsLink final : public SocketPeer, public std::enable_shared_from_this<WsLink> {
  public:
    WsLink(beast::tcp_stream stream, Context& ctx, std::string token, std::string address)
        : ws_(std::move(stream)),
          ctx_(ctx),
          id_(ctx.nextPeerId++),
          token_(std::move(token)),
          address_(std::move(address)) {}

    std::uint64_t id() const override { return id_; }
    const std::string& presentedToken() const override { return token_; }
    const std::string& address() const override { return address_; }

    // Queues the text and returns at once; after a close has begun it is silently dropped. With
    // 8,388,600 bytes queued, a text of 8 bytes still fits and one of 9 closes the socket.
    void send(std::shared_ptr<const std::string> text) override {
        if (closing_ || closed_) return;
        if (queuedBytes_ + text->size() > kMaxQueuedBytes) {
            logLine("ws", "closed a socket that fell behind " + address_);
            closing_ = true;
            // A close frame would have to wait behind the full queue, so the TCP socket is closed
            // directly. The pending read in `run` then fails, and that is how the hub learns of
            // it.
            beast::get_lowest_layer(ws_).socket().close();
            return;
        }
        queuedBytes_ += text->size();
        queue_.push_back(std::move(text));
        startWriting();
    }

    // Setting `closing_` first stops further sends, so the queue can only shrink and the close
    // frame follows the last text accepted. A writer already running finds `closeReason_` when its
    // queue is empty.
    void closeAfterSending(std::uint16_t code, std::string reason) override {
        if (closing_ || closed_) return;
        closing_ = true;
        closeReason_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
        startWriting();
    }

    // Performs the handshake and reads until the socket fails or closes. The hub hears `opened`
    // only after a successful handshake, and then `closed` once, when the loop has ended.
    asio::awaitable<void> run(http::request<http::string_body> req) {
        auto self = shared_from_this();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = 20s;
        timeouts.idle_timeout = 40s;  // clients beat every 5 s
        // Beast pings a quiet client after half the idle time, here 20 s, so a live but silent
        // connection stays open and a dead one ends after 40 s.
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.read_message_max(kMaxFrameBytesBeforeClose);
        auto [acceptError] = co_await ws_.async_accept(req, tuple_awaitable);
        if (acceptError) co_return;
        ctx_.hub.opened(self);
        const std::size_t limit = ctx_.hub.limits().maxFrameBytes;
        beast::flat_buffer buffer;
        std::string message;
        bool oversized = false;
        for (;;) {
            // A read may bring only part of a message, so the pieces are gathered in `message`
            // until Beast reports the end.
            auto [ec, n] = co_await ws_.async_read_some(buffer, 16 * 1024, tuple_awaitable);
            if (ec) break;
            if (!oversized) {
                // With a limit of 100, pieces of 60 and 50 bytes make 110: the gathered 60 are
                // released and the rest of the message is read without being kept. The connection
                // stays usable for the next message.
                if (message.size() + buffer.size() > limit) {
                    oversized = true;
                    message.clear();
                    message.shrink_to_fit();
                } else {
                    message += beast::buffers_to_string(buffer.data());
                }
            }
            // Without this the next pass would append the same bytes again.
            buffer.consume(buffer.size());
            if (!ws_.is_message_done()) continue;
            // Reported once per message, after its last piece. A binary message reaches the hub as
            // an empty text.
            if (oversized)
                ctx_.hub.oversized(id_);
            else
                ctx_.hub.received(id_, ws_.got_text() ? std::string_view(message) : "");
            message.clear();
            oversized = false;
        }
        // Set before the hub is told, so anything it sends to this link while handling `closed` is
        // dropped.
        closed_ = true;
        // a write in flight still owns the front of the queue
        if (!writing_) {
            queue_.clear();
            queuedBytes_ = 0;
        }
        ctx_.hub.closed(id_);
    }

  private:
    // The flag is raised before the coroutine is spawned; a second send arriving before the loop
    // starts then only adds to the queue and does not start a second writer.
    void startWriting() {
        if (writing_) return;
        writing_ = true;
        asio::co_spawn(ctx_.io, writeLoop(shared_from_this()), asio::detached);
    }

    // `self` keeps the link alive until the last write has finished
    asio::awaitable<void> writeLoop(std::shared_ptr<WsLink> self) {
        (void)self;
        beast::error_code failed;
        while (!queue_.empty() && !closed_ && !failed) {
            // This copy of the pointer keeps the bytes alive for the whole asynchronous write.
            std::shared_ptr<const std::string> next = queue_.front();
            ws_.text(true);
            auto [ec, n] = co_await ws_.async_write(asio::buffer(*next), tuple_awaitable);
            failed = ec;
            // Removed only after the write, so `queuedBytes_` also counts the text in flight.
            if (!queue_.empty() && queue_.front() == next) {
                queue_.pop_front();
                queuedBytes_ -= next->size();
            }
        }
        // On a broken connection the remaining texts cannot be delivered, and no close frame is
        // tried.
        if (failed || closed_) {
            queue_.clear();
            queuedBytes_ = 0;
            writing_ = false;
            co_return;
        }
        // Reached only with an empty queue. `writing_` stays true during the close, so no other
        // writer can start; the closing handshake also ends the read loop in `run`.
        if (closeReason_ && !closeSent_) {
            closeSent_ = true;
            co_await ws_.async_close(*closeReason_, tuple_awaitable);
        }
        writing_ = false;
    }

    websocket::stream<beast::tcp_stream> ws_;
    Context& ctx_;
    std::uint64_t id_;
    std::string token_;
    std::string address_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    // Sum of the sizes of the texts in `queue_`; every push, pop and clear must change both
    // together.
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    // No more texts are accepted, though queued ones may still go out. `closed_` is stronger: the
    // read loop has ended and the writer stops too.
    bool closing_ = false;
    bool closeSent_ = false;
    bool closed_ = false;
    std::optional<websocket::close_reason> closeReason_;
};

// Copies the parsed message into the plain form the routes use: method in upper case, header names
// in lower case, and the target split into path and query.
HttpRequest toRequest(const http::request<http::string_body>& req, std::string address) {
    HttpRequest request;
    request.method = std::string(req.method_string());
    for (char& c : request.method)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    SplitTarget target = splitTarget(std::string(req.target()));
    request.path = std::move(target.path);
    request.query = std::move(target.query);
    for (const auto& field : req) {
        std::string name(field.name_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // repeated headers are joined as HTTP allows
        auto [it, added] = request.headers.emplace(name, std::string(field.value()));
        // emplace leaves an existing value alone, so later ones are appended in order: two cookie
        // headers a=1 and b=2 become "a=1; b=2", while other names are joined with a comma.
        if (!added) it->second += (name == "cookie" ? "; " : ", ") + std::string(field.value());
    }
    request.body = req.body();
    request.clientAddress = std::move(address);
    return request;
}

http::response<http::string_body> toResponse(HttpResponse&& answer, unsigned version,
                                             bool keepAlive, bool head) {
    http::response<http::string_body> res{static_cast<http::status>(answer.status), version};
    res.set(http::field::server, "zorvan-server");
    if (!answer.contentType.empty()) res.set(http::field::content_type, answer.contentType);
    // insert adds a field beside one of the same name where set would replace it, so an answer can
    // carry several Set-Cookie headers.
    for (auto& [name, value] : answer.headers) res.insert(name, value);
    // Taken before the body is moved out. A HEAD answer has no body but must state the length a
    // GET would have had.
    const std::size_t size = answer.body.size();
    if (!head) res.body() = std::move(answer.body);
    res.keep_alive(keepAlive);
    res.content_length(size);
    return res;
}

// "/ws?token=x" gives "/ws"; without either mark the whole target is returned. The result is a
// view, valid only as long as the request it came from.
std::string_view targetPath(beast::string_view target) {
    std::string_view path(target.data(), target.size());
    return path.substr(0, path.find_first_of("?#"));
}

// The token a socket opens with: ?token= (a browser's handshake cannot carry
// a header), the cookie, or a Bearer header from other clients.
std::string socketToken(const http::request<http::string_body>& req) {
    SplitTarget target = splitTarget(std::string(req.target()));
    // An empty ?token= counts as none, and the search goes on to the cookie.
    if (auto token = queryParam(target.query, "token"); token && !token->empty()) return *token;
    auto cookie = req.find(http::field::cookie);
    if (cookie != req.end()) {
        if (auto token = cookieValue(std::string(cookie->value()), kSessionCookie)) return *token;
    }
    auto auth = req.find(http::field::authorization);
    if (auth != req.end() && auth->value().starts_with("Bearer ")) {
        return std::string(auth->value().substr(7));
    }
    return {};
}

// A body is framed by one Content-Length or by chunked coding alone. Any
// other Transfer-Encoding, or both headers, could be read differently by a
// proxy in front of us, and the rest of the body taken for a request of its
// own; such a request is refused.
bool framedPlainly(const http::request<http::string_body>& req) {
    const std::size_t codings = req.count(http::field::transfer_encoding);
    if (codings == 0) return true;
    // The whole value must be the one word, in any letter case: "gzip, chunked" is refused, and so
    // are two Transfer-Encoding lines.
    return codings == 1 && req.count(http::field::content_length) == 0 &&
           beast::iequals(trimmed(std::string(req[http::field::transfer_encoding])), "chunked");
}

// A request the parser could not make sense of, as opposed to a connection
// that closed or timed out.
bool malformed(const beast::error_code& ec) {
    // All of Beast's HTTP errors share one category, and success belongs to another, so a clear
    // code answers false. The codes excluded below describe input that ended early or the parser's
    // own state, not bad syntax.
    static const beast::error_category& parsing =
        http::make_error_code(http::error::bad_method).category();
    return ec.category() == parsing && ec != http::error::end_of_stream &&
           ec != http::error::partial_message && ec != http::error::short_read &&
           ec != http::error::stale_parser && ec != http::error::need_more &&
           ec != http::error::need_buffer;
}

// Uses find, because operator[] would leave a zero entry for each address that is merely asked
// about.
std::size_t openSocketsOf(const Context& ctx, const std::string& address) {
    auto it = ctx.socketsByAddress.find(address);
    return it == ctx.socketsByAddress.end() ? 0 : it->second;
}

// The socket's own address, for log lines about requests that never parsed and so have no
// forwarded header to read.
std::string peerAddress(const tcp::socket& socket) {
    beast::error_code ec;
    return socket.remote_endpoint(ec).address().to_string();
}

// Serves one connection until it closes, fails, is refused or becomes a lobby socket. A `break`
// leads to the orderly shutdown at the end; the socket branch returns instead.
asio::awaitable<void> serveConnection(tcp::socket socket, Context& ctx) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    // after a refused request the rest of what the client sent is unread
    bool unread = false;
    for (;;) {
        // A parser serves one message only. `buffer` lives outside the loop because it may already
        // hold the start of the next request.
        http::request_parser<http::string_body> parser;
        parser.body_limit(kMaxBodyBytes);
        parser.header_limit(kMaxHeaderBytes);
        // One deadline for reading the request, handling it and writing the answer, renewed on
        // each pass. It also ends a kept-alive connection that stays idle.
        stream.expires_after(30s);
        // The header is read alone first, so that the framing is judged before any of the body is
        // read on.
        auto [readError, n] =
            co_await http::async_read_header(stream, buffer, parser, tuple_awaitable);
        std::optional<HttpResponse> refusal;
        if (!readError && !framedPlainly(parser.get())) {
            logLine("http", clientAddress(ctx, stream.socket(), parser.get()) +
                                " refused a request whose body length is ambiguous");
            refusal = errorResponse(
                400, "Send a body with one Content-Length or with Transfer-Encoding: chunked.");
        } else if (!readError && !parser.is_done()) {
            auto [bodyError, m] =
                co_await http::async_read(stream, buffer, parser, tuple_awaitable);
            readError = bodyError;
        }
        // Must come before the malformed test: both limit errors are in the parser's category and
        // would otherwise be answered with 400.
        if (readError == http::error::body_limit || readError == http::error::header_limit) {
            refusal = errorResponse(413, "That request is too large.");
        } else if (malformed(readError)) {
            logLine("http", peerAddress(stream.socket()) +
                                " refused a malformed request: " + readError.message());
            refusal = errorResponse(400, "That request is malformed.");
        }
        if (refusal) {
            // The request may not have parsed, so its version is not used; 11 is Beast's number
            // for HTTP/1.1. The connection cannot be kept, since the start of the next request is
            // unknown.
            auto res = toResponse(std::move(*refusal), 11, false, false);
            co_await http::async_write(stream, res, tuple_awaitable);
            unread = true;
            break;
        }
        if (readError) break;
        http::request<http::string_body> req = parser.release();
        const std::string address = clientAddress(ctx, stream.socket(), req);
        const auto started = std::chrono::steady_clock::now();
        if (websocket::is_upgrade(req)) {
            // A missing header reads as an empty string. Clients that send no Origin skip the
            // origin test below.
            const std::string origin(req[http::field::origin]);
            const std::string host(req[http::field::host]);
            std::string why;
            if (targetPath(req.target()) != "/ws") {
                refusal = errorResponse(404, "No such endpoint.");
            } else if (!origin.empty() && !ctx.origins.trusts(origin, host)) {
                // a foreign page must not open a socket with the player's cookie
                refusal = errorResponse(403, "Origin not allowed.");
            } else if (openSocketsOf(ctx, address) >=
                       static_cast<std::size_t>(ctx.maxSocketsPerAddress)) {
                // one address must not use up the descriptors everyone else needs
                refusal = errorResponse(429, "Too many open connections from your address.");
                why = ": " + std::to_string(ctx.maxSocketsPerAddress) + " sockets already open";
            }
            if (refusal) {
                logLine("ws", address + " refused " + std::to_string(refusal->status) + why);
                auto res = toResponse(std::move(*refusal), req.version(), false, false);
                co_await http::async_write(stream, res, tuple_awaitable);
                break;
            }
            // The websocket stream has its own timeouts; the 30 s deadline set for the request
            // would otherwise cut the socket off.
            stream.expires_never();
            // There is no co_await between the limit check and this count, so two handshakes on
            // the io thread cannot both take the last place. It is released when this coroutine
            // ends.
            SocketCount counted(ctx, address);
            auto link = std::make_shared<WsLink>(std::move(stream), ctx, socketToken(req), address);
            logLine("ws", address + " open");
            co_await link->run(std::move(req));
            logLine("ws", address + " closed");
            // The stream was moved into the link, so the shutdown code below must not run on it.
            co_return;
        }
        HttpRequest request = toRequest(req, address);
        // The handler may block, so it runs on a pool thread while this coroutine waits. `request`
        // can be captured by reference because this frame stays alive until the answer is back on
        // the io thread.
        HttpResponse answer = co_await asio::co_spawn(
            ctx.pool,
            [&]() -> asio::awaitable<HttpResponse> { co_return ctx.router.handle(request); },
            asio::use_awaitable);
        const int status = answer.status;
        auto res = toResponse(std::move(answer), req.version(), req.keep_alive(),
                              req.method() == http::verb::head);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
        // the path only: queries may carry tokens
        logLine("http", address + " " + request.method + " " + request.path + " " +
                            std::to_string(status) + " " + std::to_string(ms) + "ms");
        auto [writeError, written] = co_await http::async_write(stream, res, tuple_awaitable);
        if (writeError || !res.keep_alive()) break;
    }
    beast::error_code ignored;
    // Ends only the sending side, so the client can still read the whole answer.
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    if (unread) {
        // Read on for a moment before closing: a socket closed with unread
        // input is reset, and the reset can overtake the answer.
        stream.expires_after(2s);
        std::array<char, 4096> sink;
        // Stops after 64 KiB, when the client closes, or 2 s after the deadline was set, which is
        // not renewed for each read.
        for (std::size_t drained = 0; drained < kMaxBodyBytes;) {
            auto [ec, got] = co_await stream.async_read_some(asio::buffer(sink), tuple_awaitable);
            if (ec) break;
            drained += got;
        }
    }
}

// Accepts until the acceptor is closed, which the signal handler in runServer does. Other errors
// are logged and the loop goes on.
asio::awaitable<void> acceptLoop(tcp::acceptor& acceptor, Context& ctx) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(tuple_awaitable);
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
        if (ec) {
            // out of descriptors: wait for some to close rather than spin
            logLine("server", "accept failed: " + ec.message());
            asio::steady_timer pause(ctx.io, 100ms);
            co_await pause.async_wait(tuple_awaitable);
            continue;
        }
        beast::error_code ignored;
        // Lobby messages are small; without this option the system may hold them back to fill a
        // packet.
        socket.set_option(tcp::no_delay(true), ignored);
        asio::co_spawn(ctx.io, serveConnection(std::move(socket), ctx), asio::detached);
    }
}

}  // namespace

// With 8 cores and no override: 4 hashing, 16 waiting, 4 + 16 + 8 = 28 request threads, 3 lobby
// threads and 32 connections. A core count of 0 is taken as 1, which gives 1, 4, 9, 3 and 13.
// Waiting hashes add at most 64 request threads, however long the queue.
ThreadPlan threadPlan(unsigned cores, std::optional<std::size_t> hashQueue) {
    cores = std::max(1u, cores);
    ThreadPlan plan;
    plan.hashing = std::max(1u, cores / 2);
    plan.hashWaiting = hashQueue.value_or(4 * plan.hashing);
    // a request waiting for a hash holds its thread: enough are left over
    // for everyone else when the hashing queue is full
    plan.requests = plan.hashing +
                    static_cast<unsigned>(std::min<std::size_t>(plan.hashWaiting, 64)) +
                    std::max(4u, cores);
    plan.lobby = 3;
    plan.connections = static_cast<int>(plan.requests + plan.lobby) + 1;
    return plan;
}

// Answers 2 if the address cannot be listened on and 0 after a normal stop. It blocks in io.run()
// for the server's whole life.
int runServer(ServerOptions& options, Store& store, Mailer& mailer, const ThreadPlan& plan) {
    asio::io_context io(1);
    asio::thread_pool pool(plan.requests);
    asio::thread_pool lobbyPool(plan.lobby);
    HashQueue hashing(plan.hashing, plan.hashWaiting, plan.hashPerAddress);

    tcp::acceptor acceptor(io);
    beast::error_code ec;
    // make_address reads numeric addresses only and looks no names up, hence the special case for
    // localhost; other names end in the error below.
    const auto address = asio::ip::make_address(
        options.listenHost == "localhost" ? "127.0.0.1" : options.listenHost, ec);
    if (ec) {
        logLine("server", "cannot listen on \"" + options.listenHost + "\": " + ec.message());
        return 2;
    }
    const tcp::endpoint endpoint(address, options.listenPort);
    acceptor.open(endpoint.protocol(), ec);
    // Each step runs only if the one before succeeded, so `ec` keeps the first failure. The option
    // must be set before bind to let a restarted server take its port again.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        logLine("server", "cannot listen on " + options.listenHost + ":" +
                              std::to_string(options.listenPort) + ": " + ec.message());
        return 2;
    }
    // Read back from the system, because a configured port of 0 lets it choose a free one.
    const unsigned short port = acceptor.local_endpoint().port();
    const std::string shownHost =
        address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    // Must happen before OriginRules is built from this value. It changes the caller's options as
    // well.
    if (!options.publicOriginGiven)
        options.publicOrigin = "http://" + shownHost + ":" + std::to_string(port);

    OriginRules origins(options.publicOrigin, options.allowedOrigins);
    StaticFiles files(options.webDir, options.dataDir);
    RateLimiter limiter(options.limits);
    AsioLobbyThread lobbyThread(io, lobbyPool);
    Hub hub(store, lobbyThread);
    const ServerPresets presets = readServerPresets(files);
    Matchmaking matchmaking(
        store, lobbyThread, hub,
        [&hub](const std::string& name) { return hub.onlineAccountNamed(name); }, presets);
    // The hub and matchmaking need each other, so the hub is built first and receives the rest
    // through setters.
    hub.setMatchmaking(&matchmaking);
    LobbyChat chat(
        store, lobbyThread,
        [&files](const std::string& urlPath) -> std::optional<std::string> {
            std::optional<StaticFile> file = files.find(urlPath);
            return file ? std::optional(file->path) : std::nullopt;
        },
        [] { return nowMs(); });
    chat.load();
    hub.setChat(&chat);
    hub.startStaffWatch();
    LobbyPlayClock playClock(lobbyThread);
    StoreLedger ledger(store, lobbyThread);
    Rooms rooms(hub, playClock, ledger, playSettingsFor(presets));
    hub.setRooms(&rooms);
    matchmaking.setRooms(&rooms);
    // Called after the hub and matchmaking have been given the rooms, and before io.run(), so no
    // player can connect to a half-restored server.
    rooms.restore();
    Services services{store,
                      mailer,
                      limiter,
                      options,
                      origins,
                      files,
                      hub,
                      hashing,
                      [&ledger] { return ledger.stalledGames(); },
                      presets.startingRating};
    std::vector<Route> routes = accountRoutes();
    for (Route& route : statsRoutes()) routes.push_back(std::move(route));
    for (Route& route : healthRoutes()) routes.push_back(std::move(route));
    Router router(services, std::move(routes));
    Context ctx{io, pool, router, hub, origins, options.trustProxy, options.maxSocketsPerAddress};

    asio::co_spawn(io, acceptLoop(acceptor, ctx), asio::detached);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    asio::steady_timer stopTimer(io);
    // Closing the acceptor ends acceptLoop. io.stop() then makes io.run() return even though
    // connections may still be open.
    signals.async_wait([&](beast::error_code, int) {
        logLine("server", "stopping");
        beast::error_code ignored;
        acceptor.close(ignored);
        hub.shutdown();
        // a moment for the goodbye frames, then stop
        stopTimer.expires_after(300ms);
        stopTimer.async_wait([&](beast::error_code) { io.stop(); });
    });
    logLine("server", "listening on http://" + shownHost + ":" + std::to_string(port));
    io.run();
    // Lets pool work that has already begun finish before the objects it uses go away. Whatever it
    // posts to the stopped io context no longer runs.
    pool.join();
    lobbyPool.join();
    logLine("server", "stopped");
    return 0;
}

}  // namespace zorvan::server
