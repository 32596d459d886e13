-- wrk script for bench/serve/run: every request asks for a fresh card, the
-- time parameter counting up from a base of its own per thread, so nothing
-- can come from a cache.
--   wrk ... -s cards.lua URL -- PATH [SUFFIX] [IF-NONE-MATCH]
-- With IF-NONE-MATCH the same URL is asked every time, with that tag.
local threads = 0

function setup(thread)
  thread:set("id", threads)
  threads = threads + 1
end

function init(args)
  path = args[1]
  suffix = args[2] or ""
  tag = args[3]
  counter = 0
  base = 1000000000 + (id or 0) * 100000000
  if tag then
    wrk.headers["If-None-Match"] = tag
    fixed = wrk.format("GET", path .. "?time=1000000000" .. suffix)
  end
end

function request()
  if fixed then return fixed end
  counter = counter + 1
  return wrk.format("GET", path .. "?time=" .. (base + counter) .. suffix)
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    'RESULT {"requests": %d, "seconds": %.3f, "bytes": %d, "errors": %d, "status_errors": %d, ' ..
    '"p50_us": %d, "p99_us": %d}\n',
    summary.requests, summary.duration / 1e6, summary.bytes,
    e.connect + e.read + e.write + e.timeout, e.status,
    latency:percentile(50), latency:percentile(99)))
end
