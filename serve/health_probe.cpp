/*
 * Asks a running service for /healthz once, on a single-threaded io_context bounded by a deadline.
 * Connect, write and read chain through nested callbacks, and only a read that completes with
 * status 200 sets the result.
 */
#include "serve/health_probe.h"

#include <utility>  // before Asio, which uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace marrowby::serve {

bool ProbeHealth(const ListenAddress& address, std::chrono::milliseconds within) {
  namespace beast = boost::beast;
  namespace http = beast::http;
  namespace net = boost::asio;
  using tcp = net::ip::tcp;

  beast::error_code ec;
  // Only the literal "localhost" is mapped to a name; any other host name fails make_address and
  // gives false, as nothing resolves it.
  net::ip::address ip = address.host == "localhost"
                            ? net::ip::address(net::ip::address_v4::loopback())
                            : net::ip::make_address(address.host, ec);
  if (ec) return false;
  if (ip.is_unspecified()) {
    ip = ip.is_v6() ? net::ip::address(net::ip::address_v6::loopback())
                    : net::ip::address(net::ip::address_v4::loopback());
  }

  net::io_context io(1);
  beast::tcp_stream stream(io);
  http::request<http::empty_body> request{http::verb::get, "/healthz", 11};
  request.set(http::field::host, ip.is_v6() ? "[" + ip.to_string() + "]" : ip.to_string());
  request.keep_alive(false);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  bool healthy = false;
  // The deadline covers connect, write and read together; run_for also stops the loop, so a step
  // still pending leaves healthy false.
  stream.expires_after(within);
  stream.async_connect(tcp::endpoint(ip, address.port), [&](beast::error_code connected) {
    if (connected) return;
    http::async_write(stream, request, [&](beast::error_code written, std::size_t) {
      if (written) return;
      http::async_read(stream, buffer, response, [&](beast::error_code read, std::size_t) {
        healthy = !read && response.result_int() == 200;
      });
    });
  });
  io.run_for(within);
  return healthy;
}

}  // namespace marrowby::serve
