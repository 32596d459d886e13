/*
 * Exercises CInternet::FetchUrl against a LocalHttpServer on loopback. Each route scripts a
 * reply's status, headers and pieces, and whether the connection then closes, stalls or trickles.
 * The helpers Head, Ok and Declaring build raw HTTP/1.1 heads, so a route can declare a
 * Content-Length that matches, undercuts or exceeds the body it sends. After one or more fetches
 * each test inspects the fetcher's buffer, received, capacity, lastError and LastFailureText. A
 * separate ConnectProxy checks how an https fetch opens a tunnel.
 */
#include "sysservices/internet.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/sysservices/local_http_server.h"
#include "tests/sysservices/test_support.h"

namespace marrowby {
namespace {

using test::LocalHttpServer;
using test::ScriptedResponse;

// Builds a status line, then the optional header lines, then the CRLF that ends the head; extra
// must end each of its headers with CRLF. For example, Head("200 OK") gives "HTTP/1.1 200
// OK\r\n\r\n".
std::string Head(const std::string& status, const std::string& extra = "") {
  return "HTTP/1.1 " + status + "\r\n" + extra + "\r\n";
}

// A 200 head whose Content-Length matches the body exactly, so Ok("tiny") declares Content-Length:
// 4 and sends four bytes after the head.
std::string Ok(const std::string& body) {
  return Head("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

// A 200 head that declares length as given and carries no body, so a route can make the
// declaration disagree with what follows, be huge, or be no number at all.
std::string Declaring(const std::string& length) {
  return Head("200 OK", "Content-Length: " + length + "\r\n");
}

const std::string kBody(40000, 'b');  // several reads of 16384 bytes

// A byte every 100 ms, 600 of them: never quiet long enough to stall.
ScriptedResponse Trickle() {
  ScriptedResponse trickle{{Declaring("600")}};
  // Piece 0, the head, is kept and 600 one-byte "t" pieces are added after it; at 100 ms each, the
  // whole body would take about 60 s.
  trickle.pieces.resize(601, "t");
  trickle.pieces[0] = Declaring("600");
  trickle.pauseMs = 100;
  return trickle;
}

// A bare {{...}} leaves closeAfter and stall false, so the connection stays open after the pieces.
// A trailing true closes it, and false, true holds it silent. The numeric routes sit at the
// 33554432-byte bound and around 2^32, where 4294967296 cut to 32 bits would be 0, and each route
// beyond the bound must still be refused.
std::map<std::string, ScriptedResponse> Routes() {
  return {
      {"/body", {{Ok(kBody)}}},
      {"/small", {{Ok("tiny")}}},
      {"/empty", {{Ok("")}}},  // connection stays open: the fetch must not wait for it
      {"/pieces", {{Declaring("9"), "abc", "def", "ghi"}}},
      {"/missing", {{Head("404 Not Found", "Content-Length: 4\r\n") + "nope"}}},
      {"/created", {{Head("201 Created", "Content-Length: 2\r\n") + "ok"}}},
      {"/chunked",
       {{Head("200 OK", "Transfer-Encoding: chunked\r\n") + "4\r\nbody\r\n0\r\n\r\n"}}},
      {"/unknown-length", {{Head("200 OK") + "body"}, true}},
      {"/two-lengths", {{Head("200 OK", "Content-Length: 4\r\nContent-Length: 5\r\n") + "body"}}},
      {"/longer", {{Declaring("10") + "0123456789EXCESS-BYTES"}}},
      {"/cut", {{Declaring("100"), std::string(50, 'c')}, true}},
      {"/stall", {{Declaring("100"), std::string(10, 's')}, false, true}},
      {"/server-error", {{Head("500 Internal Server Error", "Content-Length: 4\r\n") + "oops"}}},
      {"/3GiB", {{Declaring("3221225472") + std::string(1 << 16, 'x')}}},
      {"/bound", {{Declaring("33554432") + "x"}, true}},   // 32 MiB: taken, then cut
      {"/bound+1", {{Declaring("33554433") + "x"}}},
      {"/not-a-number", {{Declaring("12a") + "x"}}},
      {"/4GiB-1", {{Declaring("4294967295") + "x"}}},
      {"/4GiB-2", {{Declaring("4294967294") + "x"}}},
      {"/4GiB", {{Declaring("4294967296") + "x"}}},
      {"/redirect", {{Head("302 Found", "Location: /small\r\nContent-Length: 0\r\n")}}},
      {"/loop", {{Head("301 Moved", "Location: /loop\r\nContent-Length: 0\r\n")}}},
      {"/to-file", {{Head("302 Found", "Location: file:///etc/passwd\r\nContent-Length: 0\r\n")}}},
      {"/trickle", Trickle()},
  };
}

// The ScopedEnv members are declared before server_, so the proxy exemptions are set before the
// server starts and are still set while it stops, since members are destroyed in reverse order.
class InternetTest : public ::testing::Test {
 protected:
  // A port of 0 means the server's socket, bind, listen or getsockname failed, so no fetch in the
  // test could reach it.
  void SetUp() override { ASSERT_GT(server_.Port(), 0); }

  // Nothing may go through a proxy from the environment.
  test::ScopedEnv noProxy_{"NO_PROXY", "127.0.0.1"};
  test::ScopedEnv noProxyLower_{"no_proxy", "127.0.0.1"};
  LocalHttpServer server_{Routes()};
};

// The 40000-byte body takes more than one read, yet it lands whole. Capacity is exactly received +
// 2, and both extra bytes are zero.
TEST_F(InternetTest, WholeBodyLandsInAZeroTerminatedBuffer) {
  CInternet net;
  ASSERT_TRUE(net.FetchUrl(server_.Url("/body").c_str()));
  ASSERT_EQ(net.received, kBody.size());
  EXPECT_EQ(net.capacity, kBody.size() + 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(net.buffer), net.received), kBody);
  EXPECT_EQ(net.buffer[net.received], 0);
  EXPECT_EQ(net.buffer[net.received + 1], 0);
}

// /empty declares Content-Length: 0 and never closes, so only the declared length can end this
// fetch sooner than kStallSeconds. Capacity is then 0 + 2 = 2.
TEST_F(InternetTest, EmptyBodyGivesTwoZeroBytesWithoutWaitingForTheConnection) {
  CInternet net;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(net.FetchUrl(server_.Url("/empty").c_str()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(CInternet::kStallSeconds))
      << "waited for the server to close";
  EXPECT_EQ(net.received, 0u);
  ASSERT_EQ(net.capacity, 2u);
  EXPECT_EQ(net.buffer[0], 0);
  EXPECT_EQ(net.buffer[1], 0);
}

// A smaller second body reuses the same block and handle and overwrites only its own bytes.
// Capacity stays 40002, and "tiny" covers the first four of the earlier b's.
TEST_F(InternetTest, SecondFetchReusesTheBufferAndHandle) {
  CInternet net;
  ASSERT_TRUE(net.FetchUrl(server_.Url("/body").c_str()));
  std::uint8_t* const first = net.buffer;
  void* const handle = net.internetHandle;
  ASSERT_TRUE(net.FetchUrl(server_.Url("/small").c_str()));
  EXPECT_EQ(net.buffer, first);
  EXPECT_EQ(net.internetHandle, handle);
  EXPECT_EQ(net.capacity, kBody.size() + 2);
  EXPECT_EQ(net.received, 4u);
  // The bytes after the new body are left from the first one.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(net.buffer), 8), "tinybbbb");

  // A larger body than the buffer holds gets a new, zero-filled block.
  CInternet grow;
  ASSERT_TRUE(grow.FetchUrl(server_.Url("/small").c_str()));
  // The 4 + 2 = 6 bytes from the first fetch cannot hold 40000, so a larger block is taken; its
  // byte at index 40000, just past the body, reads zero.
  ASSERT_TRUE(grow.FetchUrl(server_.Url("/body").c_str()));
  EXPECT_EQ(grow.capacity, kBody.size() + 2);
  EXPECT_EQ(grow.buffer[kBody.size()], 0);
}

TEST_F(InternetTest, ProgressIsReportedPerChunk) {
  struct Call {
    std::uint32_t total, received, context;
  };
  static std::vector<Call> calls;
  // The lambda captures nothing, so calls is static for it to reach; clearing it keeps a repeated
  // run of the test from counting old calls.
  calls.clear();
  CInternet net;
  net.progress = [](std::uint32_t total, std::uint32_t received, std::uint32_t context) {
    calls.push_back({total, received, context});
  };
  // The same context value must come back unchanged on every call.
  net.progressContext = 0xC0FFEE;
  ASSERT_TRUE(net.FetchUrl(server_.Url("/pieces").c_str()));
  // /pieces sends its head and then three 3-byte pieces 20 ms apart, so each piece is a read of
  // its own and received goes 3, 6, 9.
  ASSERT_EQ(calls.size(), 3u) << "one call per piece the server sent";
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // The total is 11 for a declared 9: the declared length plus the two terminating bytes, the
    // same figure as capacity.
    EXPECT_EQ(calls[i].total, 11u);
    EXPECT_EQ(calls[i].received, 3 * (i + 1));
    EXPECT_EQ(calls[i].context, 0xC0FFEEu);
  }
}

// Every refusal keeps its own reason, and none allocates more than the
// body it declared.
TEST_F(InternetTest, RefusedResponsesSayWhy) {
  struct Case {
    const char* path;
    FetchError error;
    bool allocates;    // whether a buffer may exist afterwards
    const char* text;  // the start of LastFailureText()
  };
  // The paths cover a non-200 status, a Transfer-Encoding, a missing, repeated or non-numeric
  // Content-Length, lengths past 33554432, an off-scheme redirect, a redirect loop, and bodies
  // longer or shorter than declared. /nowhere has no route, so the server closes the connection
  // without a reply.
  const Case cases[] = {
      {"/missing", FetchError::Status, false,
       "the server answered with status 404 (only 200 is taken)"},
      {"/server-error", FetchError::Status, false, "the server answered with status 500"},
      {"/created", FetchError::Status, false, "the server answered with status 201"},
      {"/chunked", FetchError::Encoded, false, "the reply is sent with a Transfer-Encoding"},
      {"/unknown-length", FetchError::NoLength, false, "the reply has no Content-Length"},
      {"/two-lengths", FetchError::BadLength, false, "the reply's Content-Length is no number"},
      {"/not-a-number", FetchError::BadLength, false, "the reply's Content-Length is no number"},
      {"/3GiB", FetchError::TooLarge, false,
       "the reply declares 3221225472 bytes, more than the 33554432 a manifest can need"},
      {"/bound+1", FetchError::TooLarge, false, "the reply declares 33554433 bytes"},
      {"/4GiB-1", FetchError::TooLarge, false, "the reply declares 4294967295 bytes"},
      {"/4GiB-2", FetchError::TooLarge, false, "the reply declares 4294967294 bytes"},
      {"/4GiB", FetchError::TooLarge, false, "the reply declares 4294967296 bytes"},
      {"/to-file", FetchError::BadRedirect, false, "a redirect that cannot be followed"},
      {"/loop", FetchError::Redirects, false, "more than 5 redirects"},
      {"/longer", FetchError::Long, true, "the body runs past the 10 bytes declared"},
      {"/cut", FetchError::Short, true, "the connection ended after 50 of the 100 bytes"},
      {"/bound", FetchError::Short, true, "the connection ended after 1 of the 33554432 bytes"},
      {"/nowhere", FetchError::Connection, false, "connection failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CInternet net;
    EXPECT_FALSE(net.FetchUrl(server_.Url(c.path).c_str()));
    EXPECT_EQ(net.lastError, c.error);
    // rfind(text, 0) == 0 holds only when the failure text starts with the expected words, which
    // leaves room for detail after them.
    EXPECT_EQ(net.LastFailureText().rfind(c.text, 0), 0u) << net.LastFailureText();
    // Refusals made from the head alone must not have allocated; only /longer, /cut and /bound
    // reach the body.
    if (!c.allocates) {
      EXPECT_EQ(net.buffer, nullptr);
    }
    // Checked for every case, including those stopped partway through a body.
    EXPECT_LE(net.received, net.capacity);
  }
  CInternet net;
  EXPECT_FALSE(net.FetchUrl(nullptr));
  EXPECT_EQ(net.lastError, FetchError::NoUrl);
  // An ftp URL is refused as BadUrl before any connection, and the failure text names the scheme.
  EXPECT_FALSE(net.FetchUrl(u"ftp://127.0.0.1:1/x"));
  EXPECT_EQ(net.lastError, FetchError::BadUrl);
  EXPECT_NE(net.LastFailureText().find("ftp"), std::string::npos) << net.LastFailureText();
  // A success clears the last reason.
  ASSERT_TRUE(net.FetchUrl(server_.Url("/small").c_str()));
  EXPECT_EQ(net.lastError, FetchError::None);
  EXPECT_EQ(net.LastFailureText(), "");
}

// /longer declares 10 bytes and sends 22. The buffer is 10 + 2 = 12 bytes, and no more than the 10
// declared may be counted as received.
TEST_F(InternetTest, LongerBodyNeverWritesPastTheBuffer) {
  CInternet net;
  ASSERT_FALSE(net.FetchUrl(server_.Url("/longer").c_str()));
  ASSERT_EQ(net.capacity, 12u);
  EXPECT_LE(net.received, 10u);
}

// /redirect answers 302 with Location: /small, a bare path taken on the same server, and the fetch
// ends with the 4-byte "tiny".
TEST_F(InternetTest, RedirectIsFollowed) {
  CInternet net;
  ASSERT_TRUE(net.FetchUrl(server_.Url("/redirect").c_str()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(net.buffer), net.received), "tiny");
}

// After Stop nothing listens on the port, so the connection is refused at once, and the failure
// text names the host that was tried.
TEST_F(InternetTest, ClosedPortFailsQuickly) {
  server_.Stop();  // nobody listens there any more
  CInternet net;
  EXPECT_FALSE(net.FetchUrl(server_.Url("/body").c_str()));
  EXPECT_EQ(net.lastError, FetchError::Connection);
  EXPECT_NE(net.LastFailureText().find("127.0.0.1"), std::string::npos) << net.LastFailureText();
}

// Takes the full stall time once (7 s): the time-out is fixed.
TEST_F(InternetTest, ServerThatStopsSendingTimesOut) {
  CInternet net;
  const auto start = std::chrono::steady_clock::now();
  // /stall sends 10 of 100 bytes, then stays silent until the server stops. The fetch must end
  // between kStallSeconds - 1 and + 5 seconds, 6 to 12 s here, and keep the 10 bytes it got.
  EXPECT_FALSE(net.FetchUrl(server_.Url("/stall").c_str()));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(CInternet::kStallSeconds - 1));
  EXPECT_LT(waited, std::chrono::seconds(CInternet::kStallSeconds + 5));
  EXPECT_EQ(net.received, 10u);
  EXPECT_EQ(net.lastError, FetchError::Stalled);
  EXPECT_EQ(net.LastFailureText(), "no data came for 7 s; the fetch was ended");
}

// A server that sends a little now and then never stalls; the rate's floor
// and the deadline end the fetch, each named. Set low, so each takes a
// second or two.
TEST_F(InternetTest, ATrickleEndsAtTheRateFloorOrTheDeadline) {
  struct Case {
    const char* what;
    FetchLimits limits;
    FetchError error;
    std::string why;
  };
  // One byte per 100 ms is about 10 bytes/s, under the 100 bytes/s floor, and 600 bytes need about
  // 60 s, past the 2 s deadline. Either limit must end the fetch within the 10 s the loop allows.
  const Case cases[] = {
      {"under 100 bytes/s for 1 s", {100, 1, 0}, FetchError::TooSlow,
       "under 100 bytes/s for 1 s ("},
      {"not done in 2 s", {0, 1, 2}, FetchError::TooLate,
       "not done within 2 s; the fetch was ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInternet net;
    net.limits = c.limits;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(net.FetchUrl(server_.Url("/trickle").c_str()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(net.lastError, c.error);
    EXPECT_EQ(net.LastFailureText().rfind(c.why, 0), 0u) << net.LastFailureText();
    // Bytes kept after the limit show the fetch was cut partway through the body, not refused from
    // its head.
    EXPECT_GT(net.received, 0u) << "bytes came, slowly";
  }
}

// A CONNECT proxy of our own: answers the first tunnel request with "200
// Connection established" and keeps the first byte the client then sends
// through the tunnel. No TLS server is needed: a client that goes on sends
// its ClientHello, whose first byte is 0x16 (a handshake record).
class ConnectProxy {
 public:
  // Binds an ephemeral loopback port and starts one thread to serve a single client. If any step
  // fails, port_ stays 0 and no thread runs, which the test checks through Port().
  ConnectProxy() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        listen(listener_, 4) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port_ = ntohs(addr.sin_port);
      thread_ = std::thread([this] { Serve(); });
    }
  }
  // Finish runs before close, so the thread has left accept4 and recv before the descriptors go.
  ~ConnectProxy() {
    Finish();
    close(listener_);
  }
  int Port() const { return port_; }
  // Stops waiting for a client and ends the proxy's thread.
  void Finish() {
    // On Linux, shutdown makes a pending accept4 on this listener fail, so Serve returns even when
    // no client ever came.
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
  }
  // Valid after Finish().
  const std::string& RequestLine() const { return requestLine_; }
  int FirstTunnelByte() const { return firstByte_; }

 private:
  void Serve() {
    // Only one connection is taken: the fetch opens a single tunnel.
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string request;
    char chunk[1024];
    // Reads until the blank line that ends the CONNECT head, or stops early if the peer closes or
    // errors.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, std::size_t(n));
    }
    // Only the first line is kept, in the form "CONNECT host:443 HTTP/1.1".
    requestLine_ = request.substr(0, request.find("\r\n"));
    const std::string reply = "HTTP/1.1 200 Connection established\r\n\r\n";
    // MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE in the test process.
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    unsigned char byte = 0;
    // Waits up to 5 s for the first byte sent through the tunnel.
    if (poll(&p, 1, 5000) == 1 && recv(fd, &byte, 1, 0) == 1) firstByte_ = byte;
    close(fd);  // the tunnel ends here; the fetch itself fails
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string requestLine_;
  // Stays -1 when no byte comes, so that case differs from a zero byte.
  int firstByte_ = -1;
};

TEST(InternetProxy, HttpsThroughAProxyGoesOnToTheHandshake) {
  ConnectProxy proxy;
  ASSERT_NE(proxy.Port(), 0);
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
  // Only https_proxy is left to choose the route: ALL_PROXY and both no_proxy spellings are
  // cleared for the scope of the test.
  test::ScopedEnv https("https_proxy", proxyUrl.c_str());
  test::ScopedEnv all("ALL_PROXY", nullptr);
  test::ScopedEnv noProxy("no_proxy", nullptr);
  test::ScopedEnv noProxyUpper("NO_PROXY", nullptr);
  CInternet net;
  EXPECT_FALSE(net.FetchUrl(u"https://updates.example/app/update.xml"));
  // Joining the proxy thread first means the request line and byte are complete before they are
  // read.
  proxy.Finish();
  EXPECT_EQ(proxy.RequestLine().rfind("CONNECT updates.example:443 HTTP/1.", 0), 0u)
      << proxy.RequestLine();
  EXPECT_EQ(proxy.FirstTunnelByte(), 0x16);
}

}  // namespace
}  // namespace marrowby
