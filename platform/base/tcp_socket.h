#pragma once
// The TCP sockets the service's workers share. On POSIX each worker listens
// on its own socket bound with SO_REUSEPORT: each has its own queue, and the
// kernel spreads new connections over them.
#include <cstdint>
#include <optional>
#include <string>

namespace marrowby::platform {

// Whether host is a numeric IPv4 or IPv6 address (without brackets); no name
// service is asked.
bool IsNumericAddress(const std::string& host);

// A TCP socket bound to host:port ("localhost" is 127.0.0.1) with
// SO_REUSEADDR and SO_REUSEPORT, not yet listening, close-on-exec; -1 with
// errno set on failure (EADDRNOTAVAIL when the address does not resolve).
// With port 0 the kernel picks one; BoundTcpPort reads it back.
int BindReusableTcpPort(const std::string& host, std::uint16_t port);
std::optional<std::uint16_t> BoundTcpPort(int fd);

enum class AddressFamily { IPv4, IPv6 };
// The family a bound socket's address has; nothing when it cannot be read.
std::optional<AddressFamily> BoundFamily(int fd);

// Starts accepting connections on a bound socket; false with errno.
bool ListenOn(int fd, int backlog);

}  // namespace marrowby::platform
