/*
 * Turns marrowby-serve's argument words into a ServeCommandLine, builds its help text, and turns
 * two environment settings into argument words. ParseServeCommandLine walks the words once, left
 * to right, so a later option of the same name overwrites an earlier one. main puts the words from
 * EnvironmentArguments first, which is how the command line's own settings win. Each value is
 * checked as it is read, and the first bad word ends the parse with a one-sentence Failure.
 * ReadPublicUrl only checks and normalises the --public-url value.
 */
#include "programs/marrowby-serve/serve_command_line.h"

#include <optional>

#include "card/card_mode.h"
#include "cli/program.h"

namespace marrowby {
namespace {

// Wraps a message as the failing side of a platform::Result, so each rejection below returns in
// one expression.
platform::Failure Fail(std::string message) { return {std::move(message)}; }

// http:// or https://, a host, an optional path; no query, fragment, space,
// control character or quote, since it is written into pages. Ends in '/'.
std::optional<std::string> ReadPublicUrl(std::string_view text) {
  std::string_view rest = text;
  // The scheme is required, and anything else, a bare host included, is refused; rest keeps what
  // follows the scheme for the host check below.
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  if (rest.empty() || rest.front() == '/') return std::nullopt;
  // The character scan covers the whole text, scheme included, not just rest.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes up to 0x20 take out space and control characters, and 0x7F and above take out DEL and
    // every non-ASCII byte. The listed punctuation takes out query, fragment, quotes and
    // characters unfit for a page. ':' and '/' stay allowed for ports and paths.
    if (byte <= 0x20 || byte >= 0x7F || std::string_view("?#\"'<>`^{}|").find(c) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  std::string url(text);
  if (!url.ends_with('/')) url += '/';
  return url;
}

}  // namespace

// Starts from the struct's defaults, so an option that is not given keeps its default. Returns at
// the first rejected word, so a --help after a bad option is never reached.
platform::Result<ServeCommandLine> ParseServeCommandLine(std::span<const std::string_view> args) {
  ServeCommandLine o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // These three are bare flags: they take no value and are matched on the exact word before any
    // splitting.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--health-check") {
      o.healthCheck = true;
      continue;
    }
    const cli::OptionWord option = cli::SplitOption(arg);
    const std::string_view name = option.name;
    // Only these seven names take a value; any other word is refused before a value is looked for.
    if (name != "--listen" && name != "--workers" && name != "--idle-timeout" &&
        name != "--public-url" && name != "--max-connections" && name != "--max-per-address" &&
        name != "--access-log") {
      return Fail("unknown option " + cli::Quoted(arg));
    }
    const std::optional<std::string_view> value = cli::OptionValue(option, args, i);
    if (!value) return Fail("option " + std::string(name) + " needs a value");
    if (name == "--listen") {
      const auto address = serve::ParseListenAddress(*value);
      if (!address) {
        return Fail("--listen must be ADDRESS:PORT with a numeric address (127.0.0.1:8080, "
                    "[::1]:8080) or localhost, not " + cli::Quoted(*value));
      }
      o.listen = *address;
    } else if (name == "--public-url") {
      const std::optional<std::string> url = ReadPublicUrl(*value);
      if (!url) {
        return Fail("--public-url must be an http:// or https:// URL without query, fragment, "
                    "space or quote, not " + cli::Quoted(*value));
      }
      o.publicUrl = *url;
    } else if (name == "--workers") {
      // The worker count must be 1 to kMaxWorkers (256). An explicit 0 is refused, so the struct's
      // 0, one worker per core, comes only from leaving the option out.
      if (!cli::ParseWholeNumber(*value, o.workers) || o.workers < 1 || o.workers > kMaxWorkers) {
        return Fail("--workers must be a whole number from 1 to " + std::to_string(kMaxWorkers) +
                    ", not " + cli::Quoted(*value));
      }
    } else if (name == "--max-connections" || name == "--max-per-address") {
      int count = 0;
      // Both counts share the upper bound kMaxConnections, but the lower bound differs: a worker's
      // total must be at least kMinConnections (8), while one address may be held to a single
      // connection. So --max-connections=5 is refused and --max-per-address=5 is taken.
      const int least = name == "--max-connections" ? kMinConnections : 1;
      if (!cli::ParseWholeNumber(*value, count) || count < least || count > kMaxConnections) {
        return Fail(std::string(name) + " must be a whole number from " + std::to_string(least) +
                    " to " + std::to_string(kMaxConnections) + ", not " + cli::Quoted(*value));
      }
      (name == "--max-connections" ? o.maxConnections : o.maxPerAddress) =
          static_cast<std::size_t>(count);
    } else if (name == "--access-log") {
      // Only the exact words on and off are accepted, with no other spelling or case.
      if (*value != "on" && *value != "off") {
        return Fail("--access-log must be on or off, not " + cli::Quoted(*value));
      }
      o.accessLog = *value == "on";
    } else {
      // Only --idle-timeout reaches this branch, since the name check above admits seven names and
      // the other six are handled earlier; its value runs from 1 to 3600 seconds.
      int seconds = 0;
      if (!cli::ParseWholeNumber(*value, seconds) || seconds < 1 || seconds > 3600) {
        return Fail("--idle-timeout must be a whole number of seconds from 1 to 3600, not " +
                    cli::Quoted(*value));
      }
      o.idleTimeout = std::chrono::seconds(seconds);
    }
  }
  // Help, version and health-check come back as flags, and the caller decides which to act on
  // first.
  return o;
}

std::string ServeUsage(std::string_view program) {
  std::string usage = "Usage: ";
  usage += program;
  usage +=
      " [OPTION]...\n"
      "Serves victory cards over HTTP: a URL API whose URL holds the whole request,\n"
      "and a web page that makes cards in the browser.\n"
      "\n"
      "  GET /card/MODE/NAME.../KILLS.jpg?time=T[&width=N]   the card (JPEG)\n"
      "  GET /card/MODE/NAME.../KILLS.json?time=T            its plan (JSON)\n"
      "  GET /share/MODE/NAME.../KILLS?time=T                its share page (HTML)\n"
      "  GET /                                               the page\n"
      "  GET /openapi.json, /healthz, /metrics\n"
      "\n"
      "MODE is ";
  // The MODE list is filled in from CardModeSpellings rather than written into the text.
  usage += CardModeSpellings();
  usage +=
      ",\n"
      "with one, two or four names, each a percent-encoded path segment ('/' as\n"
      "%2F). Without time the answer is a redirect to the same URL at the current\n"
      "second; with it the bytes are those of marrowby-card --time T, cached for\n"
      "good. width=N (64 to 1920) gives a scaled copy at quality 85.\n"
      "\n"
      "Options:\n"
      "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:8080); a numeric\n"
      "                         IPv4 or [IPv6] address or localhost; port 0 picks a\n"
      "                         free one, which the first line of output names\n"
      "  --workers N            worker processes (default: one per core)\n"
      "  --public-url URL       the http:// or https:// address players reach the\n"
      "                         service at (behind a proxy, its address); share\n"
      "                         pages name their card by it (default: http:// and\n"
      "                         the listen address)\n"
      "  --idle-timeout SECONDS how long a connection may wait for, or take to\n"
      "                         send, a request head (default 10)\n"
      "  --health-check         ask the service listening at --listen for /healthz;\n"
      "                         exit 0 when it answers within 3 s, else 1 (for a\n"
      "                         container's HEALTHCHECK)\n"
      "  --max-connections N    open connections per worker (default 1024); near\n"
      "                         it the longest idle are closed, past it new ones\n"
      "  --max-per-address N    open connections one client address (IPv6: its\n"
      "                         /64) may hold on one worker (default 64)\n"
      "  --access-log on|off    one line per answer on standard error (default on):\n"
      "                         time, client, method, target as sent, status,\n"
      "                         bytes, duration\n"
      "  --help                 show this help and exit\n"
      "  --version              show the version and exit\n"
      "\n"
      "MARROWBY_LISTEN and MARROWBY_PUBLIC_URL in the environment stand for\n"
      "--listen and --public-url when these are not given.\n"
      "\n"
      "Once every worker takes connections, one line goes to standard output:\n"
      "  marrowby-serve: listening on http://ADDRESS:PORT/ (N workers)\n"
      "A card asked for while a worker has a few waiting is answered 503 with\n"
      "Retry-After at once.\n"
      "\n"
      "SIGTERM, SIGINT or SIGHUP: the workers stop accepting, finish the requests in\n"
      "flight and exit; then the program exits. A worker that dies is started\n"
      "again.\n"
      "\n"
      "Exit status:\n"
      "  0  stopped by a signal after every worker drained\n"
      "  1  could not listen (another program listens there) or start the workers,\n"
      "     or a worker did not drain\n"
      "  2  usage error\n";
  return usage;
}

// Produces at most two words, --listen first, in the '=' form so each setting stays one word and
// needs no separate value.
std::vector<std::string> EnvironmentArguments(const char* listen, const char* publicUrl) {
  std::vector<std::string> args;
  // A variable that is unset (null) or empty gives no word, so an empty MARROWBY_LISTEN leaves the
  // default address in place rather than failing the parse.
  if (listen != nullptr && *listen != '\0') args.push_back(std::string("--listen=") + listen);
  if (publicUrl != nullptr && *publicUrl != '\0') {
    args.push_back(std::string("--public-url=") + publicUrl);
  }
  return args;
}

}  // namespace marrowby
