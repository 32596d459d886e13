#pragma once
// marrowby-serve run for real on 127.0.0.1 (a port the kernel picks), and a
// small client that speaks to it over raw sockets, so a test can send any
// bytes at all; replies are read with Beast's parser, within a time limit.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace marrowby::test {

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool keepAlive = true;

  std::string Header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

// One connection to the service.
class HttpConnection {
 public:
  explicit HttpConnection(std::uint16_t port);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // False when the bytes could not all be sent (the peer closed).
  bool Send(std::string_view bytes);
  // The next reply; none when the connection closed or nothing whole came
  // within the time. head: the reply to a HEAD request (no body follows).
  std::optional<HttpReply> Read(bool head = false,
                                std::chrono::milliseconds within = std::chrono::seconds(20));
  // Whether the peer has closed the connection (end of stream or reset)
  // within the time, reading and dropping anything before that.
  bool ClosedWithin(std::chrono::milliseconds within);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string pending_;
};

// A GET (or another method) on a fresh connection; extra: more header lines,
// each ending in \r\n.
std::optional<HttpReply> Request(std::uint16_t port, std::string_view target,
                                 std::string_view method = "GET", std::string_view extra = "");

class LiveService {
 public:
  // Starts the program with --listen 127.0.0.1:0 and args (a later --listen
  // wins), and waits for it to say where it listens. shell: commands run
  // first in a shell that then becomes the program ("ulimit -n 64").
  // Standard error goes to a file (StandardError).
  explicit LiveService(const std::vector<std::string>& args = {}, const std::string& shell = "");
  ~LiveService();
  LiveService(const LiveService&) = delete;
  LiveService& operator=(const LiveService&) = delete;

  bool started() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  // The worker processes now.
  std::vector<pid_t> Workers() const;
  // What it wrote to standard error so far.
  std::string StandardError() const;
  // SIGTERM, then the exit status (-1: killed by a signal or not ended within
  // the time, when it is killed).
  int Stop(std::chrono::seconds within = std::chrono::seconds(30));

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::unique_ptr<ScratchFolder> scratch_;
};

// Where the built programs are.
std::string ServeProgram();
std::string CardProgram();

}  // namespace marrowby::test
