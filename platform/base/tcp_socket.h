#pragma once
// The TCP socket the service's workers share: one listening socket, made
// before the workers are forked, from whose one queue each worker accepts.
// No SO_REUSEPORT: a second program cannot listen on the same address.
#include <cstdint>
#include <optional>
#include <string>

namespace marrowby::platform {

// Whether host is a numeric IPv4 or IPv6 address (without brackets); no name
// service is asked.
bool IsNumericAddress(const std::string& host);

// A TCP socket bound to host:port ("localhost" is 127.0.0.1), not yet
// listening, close-on-exec; -1 with errno set on failure (EADDRNOTAVAIL when
// the address does not resolve, EADDRINUSE when a socket listens there).
// SO_REUSEADDR only lets it bind past the old connections of a program
// that listened there before. With port 0 the kernel picks one;
// BoundTcpPort reads it back.
int BindTcpPort(const std::string& host, std::uint16_t port);
std::optional<std::uint16_t> BoundTcpPort(int fd);

enum class AddressFamily { IPv4, IPv6 };
// The family a bound socket's address has; nothing when it cannot be read.
std::optional<AddressFamily> BoundFamily(int fd);

// Starts accepting connections on a bound socket; false with errno.
bool ListenOn(int fd, int backlog);

}  // namespace marrowby::platform
