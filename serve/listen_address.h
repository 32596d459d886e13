#pragma once
// --listen ADDR:PORT and the one listening socket the workers share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marrowby::serve {

struct ListenAddress {
  std::string host;  // a numeric IPv4 or IPv6 address (without brackets), or "localhost"
  std::uint16_t port = 0;  // 0: any free port
};

// "127.0.0.1:8080", "[::1]:8080", "localhost:8080", "0.0.0.0:0". Nothing on a
// bad form.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

// "127.0.0.1:8080" or "[::1]:8080".
std::string FormatListenAddress(const ListenAddress& address);

// A TCP socket bound to the address, not yet listening, close-on-exec; -1
// with errno set on failure (EADDRINUSE: something listens there). With
// port 0 the kernel picks one; BoundPort reads it back.
int BindPort(const ListenAddress& address);
std::optional<std::uint16_t> BoundPort(int fd);

}  // namespace marrowby::serve
