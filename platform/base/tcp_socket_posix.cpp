#include "platform/base/tcp_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace marrowby::platform {

bool IsNumericAddress(const std::string& host) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  ::freeaddrinfo(found);
  return true;
}

int BindTcpPort(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (host == "localhost" ? 0 : AI_NUMERICHOST);
  addrinfo* found = nullptr;
  const std::string name = host == "localhost" ? "127.0.0.1" : host;
  const std::string service = std::to_string(port);
  if (const int status = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
      status != 0) {
    // Any getaddrinfo failure, such as a name that is not numeric, is reported as EADDRNOTAVAIL.
    errno = EADDRNOTAVAIL;
    return -1;
  }
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Kept so that the errno of a failed socket call survives freeaddrinfo.
  int saved = errno;
  if (fd >= 0) {
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, found->ai_addr, found->ai_addrlen) != 0) {
      saved = errno;
      ::close(fd);
      ::freeaddrinfo(found);
      errno = saved;
      return -1;
    }
  }
  ::freeaddrinfo(found);
  errno = saved;
  return fd;
}

namespace {

bool ReadBoundAddress(int fd, sockaddr_storage& address) {
  socklen_t length = sizeof address;
  return ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

}  // namespace

std::optional<std::uint16_t> BoundTcpPort(int fd) {
  sockaddr_storage address{};
  if (!ReadBoundAddress(fd, address)) return std::nullopt;
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return std::nullopt;
}

std::optional<AddressFamily> BoundFamily(int fd) {
  sockaddr_storage address{};
  if (!ReadBoundAddress(fd, address)) return std::nullopt;
  // Any family other than AF_INET6 is reported as IPv4.
  return address.ss_family == AF_INET6 ? AddressFamily::IPv6 : AddressFamily::IPv4;
}

bool ListenOn(int fd, int backlog) { return ::listen(fd, backlog) == 0; }

}  // namespace marrowby::platform
