/*
 * Turns --listen text into a host and port and back, and binds or reads back the socket through
 * the platform TCP helpers; parsing and formatting share one rule, that a host holding a colon is
 * IPv6 and is written in brackets.
 */
#include "serve/listen_address.h"

#include "platform/base/tcp_socket.h"
#include "platform/base/whole_number.h"

namespace marrowby::serve {

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  ListenAddress address;
  std::string_view portText;
  // The bracket form needs "]:" right after the host, so "[::1]" alone is refused and "[::1]:8080"
  // gives host "::1" and port text "8080".
  if (text.starts_with('[')) {
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    address.host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    address.host = std::string(text.substr(0, colon));
    if (address.host.find(':') != std::string::npos) return std::nullopt;  // IPv6 needs brackets
    portText = text.substr(colon + 1);
  }
  unsigned port = 0;
  // "[]:80" finds "]:" at 1 and leaves an empty host, which is refused here along with a port that
  // is not a whole number or is above 65535.
  if (address.host.empty() || !platform::ParseWholeNumber(portText, port) || port > 65535) {
    return std::nullopt;
  }
  // Numeric only: no name service at start-up.
  if (address.host != "localhost" && !platform::IsNumericAddress(address.host)) {
    return std::nullopt;
  }
  address.port = static_cast<std::uint16_t>(port);
  return address;
}

std::string FormatListenAddress(const ListenAddress& address) {
  const bool v6 = address.host.find(':') != std::string::npos;
  return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

int BindPort(const ListenAddress& address) {
  return platform::BindTcpPort(address.host, address.port);
}

std::optional<std::uint16_t> BoundPort(int fd) { return platform::BoundTcpPort(fd); }

}  // namespace marrowby::serve
