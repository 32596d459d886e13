#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a free port) for the fetch tests.
// Each path names a scripted response: what is sent, in which pieces, and
// whether the connection is then held open, left idle or closed. A request's
// query is not part of the route ("/m.xml?ts=8001" is "/m.xml"); Targets()
// keeps every request target as sent. Every connection has its own thread;
// Stop() wakes and joins them all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace marrowby::test {

struct ScriptedResponse {
  std::vector<std::string> pieces;  // sent one after another, each in one write
  bool closeAfter = false;          // close at once; otherwise keep the connection
  bool stall = false;               // after the pieces, send nothing until stopped
  int pauseMs = 20;                 // between pieces: each is a read of its own
};

class LocalHttpServer {
 public:
  explicit LocalHttpServer(std::map<std::string, ScriptedResponse> routes)
      : routes_(std::move(routes)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~LocalHttpServer() { Stop(); }

  int Port() const { return port_; }
  std::u16string Url(const std::string& path) const {
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
    return std::u16string(url.begin(), url.end());
  }
  int Requests() const { return requests_; }
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
      for (int fd : clients_) shutdown(fd, SHUT_RDWR);
    }
    wake_.notify_all();
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : workers_) t.join();
    if (listener_ >= 0) close(listener_);
  }

 private:
  void AcceptLoop() {
    while (true) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard lock(mutex_);
      if (fd < 0 || stopping_) {
        if (fd >= 0) close(fd);
        return;
      }
      clients_.push_back(fd);
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string request;
    char chunk[4096];
    bool open = true;
    while (open) {
      const auto end = request.find("\r\n\r\n");
      if (end == std::string::npos) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, std::size_t(n));
        continue;
      }
      const std::string head = request.substr(0, end);
      request.erase(0, end + 4);
      ++requests_;
      const auto sp1 = head.find(' ');
      const auto sp2 = head.find(' ', sp1 + 1);
      const std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
      {
        std::lock_guard lock(mutex_);
        targets_.push_back(target);
      }
      const auto route = routes_.find(target.substr(0, target.find('?')));
      if (route == routes_.end()) break;
      const ScriptedResponse& r = route->second;
      for (const std::string& piece : r.pieces) {
        if (send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) {
          open = false;
          break;  // the client went away: a long trickle ends with it
        }
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(r.pauseMs), [this] { return stopping_; })) {
          open = false;
          break;
        }
      }
      if (r.stall) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_; });
        open = false;
      }
      if (r.closeAfter) open = false;
    }
    {
      std::lock_guard lock(mutex_);
      std::erase(clients_, fd);
    }
    close(fd);
  }

  std::map<std::string, ScriptedResponse> routes_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  std::vector<int> clients_;
  std::vector<std::string> targets_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace marrowby::test
