/*
 * Checks ParseServeCommandLine against a table of argument lists, with each option given as
 * "--name value" or as "--name=value". A row either expects success and the parsed listen address,
 * worker count, idle time-out, connection bounds and access-log switch, or expects failure and a
 * fragment of the reason. The "defaults" and "help" rows show that an empty list, or --help alone,
 * parses to the default values.
 */
#include "programs/marrowby-serve/serve_command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace marrowby {
namespace {

// One row of the table; its members are set by position, so a row that changes a later field must
// restate every earlier one, as "idle time-out" restates host, port and workers to reach idle = 2.
struct Case {
  const char* what;
  std::vector<std::string_view> args;
  bool ok;
  // Compared with find, so a row need give only a distinctive piece of the message, such as "from
  // 1 to 256, not '257'".
  std::string error;  // a part of it
  std::string host = "127.0.0.1";
  int port = 8080;
  // 0 is what the parser reports when --workers is absent; given explicitly, 0 is rejected (the
  // "zero workers" row), so 0 can only mean "not given".
  int workers = 0;
  int idle = 10;
  std::size_t connections = 1024;
  // A default of 64 per address, which is why tests that open many connections from one address
  // raise --max-per-address.
  std::size_t perAddress = 64;
  bool accessLog = true;
};

TEST(ServeCommandLine, ParsesOptions) {
  const Case cases[] = {
      {"defaults", {}, true, ""},
      {"listen and workers", {"--listen", "[::1]:0", "--workers=3"}, true, "", "::1", 0, 3},
      {"idle time-out", {"--idle-timeout=2"}, true, "", "127.0.0.1", 8080, 0, 2},
      {"help", {"--help"}, true, ""},
      {"unknown", {"--port", "80"}, false, "unknown option '--port'"},
      {"missing value", {"--workers"}, false, "option --workers needs a value"},
      {"zero workers", {"--workers", "0"}, false, "--workers must be a whole number from 1 to 256"},
      {"too many workers", {"--workers", "257"}, false, "from 1 to 256, not '257'"},
      {"bad address", {"--listen", "host:80"}, false, "--listen must be ADDRESS:PORT"},
      {"no port", {"--listen=127.0.0.1"}, false, "--listen must be ADDRESS:PORT"},
      {"zero time-out", {"--idle-timeout", "0"}, false, "--idle-timeout must be"},
      {"connection bounds and no log",
       {"--max-connections", "100", "--max-per-address=3", "--access-log", "off"}, true, "",
       "127.0.0.1", 8080, 0, 10, 100, 3, false},
      {"log on", {"--access-log=on"}, true, ""},
      {"log neither on nor off", {"--access-log", "no"}, false, "--access-log must be on or off, not 'no'"},
      {"too few connections", {"--max-connections", "7"}, false, "--max-connections must be a whole number from 8"},
      {"no connection per address", {"--max-per-address", "0"}, false, "--max-per-address must be a whole number from 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::Result<ServeCommandLine> result = ParseServeCommandLine(c.args);
    EXPECT_EQ(result.ok(), c.ok);
    // A failing row checks only the reason; the fields of a failed result are not read.
    if (!c.ok) {
      EXPECT_NE(result.reason().find(c.error), std::string::npos) << result.reason();
      continue;
    }
    EXPECT_EQ(result->listen.host, c.host);
    EXPECT_EQ(result->listen.port, c.port);
    EXPECT_EQ(result->workers, c.workers);
    // idleTimeout is a std::chrono duration whose count equals the number given, so
    // "--idle-timeout=2" yields 2.
    EXPECT_EQ(result->idleTimeout.count(), c.idle);
    EXPECT_EQ(result->maxConnections, c.connections);
    EXPECT_EQ(result->maxPerAddress, c.perAddress);
    EXPECT_EQ(result->accessLog, c.accessLog);
  }
}

}  // namespace
}  // namespace marrowby
