/*
 * Runs the serve program as a child on a loopback port the kernel picks, and gives tests a
 * raw-socket client for it. LiveService spawns it with standard output on a pipe and standard
 * error in a scratch file, then takes the port from its first output line; port_ stays 0 when that
 * fails. HttpConnection sends bytes exactly as given and feeds what it receives to Beast's
 * response parser. Bytes past one reply stay in pending_ for the next Read on that connection.
 * Stop ends the child with SIGTERM, then SIGKILL.
 */
#include "tests/marrowby_serve/live_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace marrowby::test {
namespace {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll waits forever on a negative timeout: a deadline already 5 ms past
// gives 0, so poll returns at once.
int RemainingMillis(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::string ServeProgram() { return MARROWBY_SERVE_PROGRAM; }
std::string CardProgram() { return MARROWBY_CARD_PROGRAM; }

HttpConnection::HttpConnection(std::uint16_t port) {
  // SOCK_CLOEXEC keeps the socket out of programs spawned later; on any failure fd_ stays -1 and
  // the other members return at once.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  const int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

HttpConnection::~HttpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool HttpConnection::Send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    // MSG_NOSIGNAL turns a closed peer into an error rather than a SIGPIPE that would end the
    // test; a partial send loops on the rest.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return bytes.empty();
}

std::optional<HttpReply> HttpConnection::Read(bool head, std::chrono::milliseconds within) {
  if (fd_ < 0) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + within;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64u << 20);
  parser.header_limit(1u << 20);
  // skip tells the parser a HEAD reply has no body, so its Content-Length must not make it wait;
  // eager lets one put take the body along with the header.
  parser.skip(head);
  parser.eager(true);
  for (;;) {
    // Bytes left over by the previous Read may already hold this reply, as when pipelined requests
    // are answered together.
    if (!pending_.empty()) {
      boost::beast::error_code ec;
      const std::size_t used = parser.put(boost::asio::buffer(pending_), ec);
      pending_.erase(0, used);
      if (ec && ec != http::error::need_more) return std::nullopt;
      if (parser.is_done()) break;
      // If bytes were taken with no error and the reply is not done, the rest of pending_ may
      // finish it, so put again; need_more, or nothing taken, means waiting on the socket.
      if (ec != http::error::need_more && used > 0) continue;
    }
    pollfd polled{fd_, POLLIN, 0};
    // One deadline covers the whole reply; a timeout or a poll error gives nothing.
    if (::poll(&polled, 1, RemainingMillis(deadline)) <= 0) return std::nullopt;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // A reply framed by the close is finished by put_eof; one cut short fails.
    if (n <= 0) {
      if (!parser.got_some()) return std::nullopt;  // closed before a reply
      boost::beast::error_code ec;
      parser.put_eof(ec);
      if (ec || !parser.is_done()) return std::nullopt;
      break;
    }
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
  const auto& message = parser.get();
  HttpReply reply;
  reply.status = static_cast<int>(message.result_int());
  for (const auto& field : message) {
    // Names are lower-cased for HttpReply::Header; a repeated field keeps its last value.
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.headers[name] = std::string(field.value());
  }
  reply.body = message.body();
  reply.keepAlive = message.keep_alive();
  return reply;
}

// Reads and drops data; end of stream or a recv error counts as closed, a poll timeout as not.
bool HttpConnection::ClosedWithin(std::chrono::milliseconds within) {
  const Clock::time_point deadline = Clock::now() + within;
  while (fd_ >= 0) {
    pollfd polled{fd_, POLLIN, 0};
    if (::poll(&polled, 1, RemainingMillis(deadline)) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
  }
  return true;
}

std::optional<HttpReply> Request(std::uint16_t port, std::string_view target,
                                 std::string_view method, std::string_view extra) {
  HttpConnection connection(port);
  std::string request(method);
  request += " ";
  request += target;
  request += " HTTP/1.1\r\n";
  // HTTP/1.1 wants Host exactly once: a caller's own replaces ours.
  const bool ownHost = extra.starts_with("Host:") || extra.find("\r\nHost:") != std::string_view::npos;
  if (!ownHost) request += "Host: 127.0.0.1\r\n";
  request += extra;
  request += "Connection: close\r\n\r\n";
  if (!connection.Send(request)) return std::nullopt;
  return connection.Read(method == "HEAD");
}

LiveService::LiveService(const std::vector<std::string>& args, const std::string& shell) {
  int out[2];
  // If the pipe fails, pid_ stays -1 and port_ stays 0, so started() is false.
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<std::string> words = {ServeProgram(), "--listen", "127.0.0.1:0"};
  words.insert(words.end(), args.begin(), args.end());
  // $0 is the program, so exec replaces the shell and pid_ is the program's own process id.
  if (!shell.empty()) {
    // sh -c 'PREFIX; exec "$0" "$@"' PROGRAM ARGS...
    words.insert(words.begin(), {"/bin/sh", "-c", shell + "; exec \"$0\" \"$@\""});
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Made before the spawn, since the child's stderr file is opened inside it.
  scratch_ = std::make_unique<ScratchFolder>("serve");
  const std::string errors = scratch_->File("stderr.txt");
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    pid_ = -1;
    ::close(out[0]);
    return;
  }
  // "marrowby-serve: listening on http://127.0.0.1:PORT/ (N workers)"; the
  // sanitizers make the first card slow, hence the generous wait.
  std::string line;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  // Stops at a newline, end of stream, an error or the deadline.
  while (line.find('\n') == std::string::npos) {
    pollfd polled{out[0], POLLIN, 0};
    if (::poll(&polled, 1, RemainingMillis(deadline)) <= 0) break;
    char chunk[256];
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    line.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const std::string marker = "http://127.0.0.1:";
  const std::size_t at = line.find(marker);
  // stoi stops at the '/', so "...127.0.0.1:40123/ (2 workers)" gives 40123.
  if (at != std::string::npos) port_ = static_cast<std::uint16_t>(std::stoi(line.substr(at + marker.size())));
}

LiveService::~LiveService() {
  if (pid_ > 0) Stop();
}

// Linux lists the main thread's direct children here as whitespace-separated ids; with no program
// the open fails and the list is empty.
std::vector<pid_t> LiveService::Workers() const {
  std::vector<pid_t> workers;
  std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                         "/children");
  pid_t child = 0;
  while (children >> child) workers.push_back(child);
  return workers;
}

std::string LiveService::StandardError() const {
  if (!scratch_) return {};
  std::ifstream file(scratch_->File("stderr.txt"), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Checks every 20 ms; past the deadline, SIGKILL and a blocking waitpid reap the child, and -1 is
// returned.
int LiveService::Stop(std::chrono::seconds within) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  const Clock::time_point deadline = Clock::now() + within;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
  // Only a normal exit gives its code; death by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace marrowby::test
