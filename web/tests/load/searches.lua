-- wrk: search requests cycling through chords, options and rules, and a summary line the
-- load script reads.
local searches = {
  "chord=Am7", "chord=C", "chord=G7&capo=2", "chord=F&rule=no-barre", "chord=Dm&order=ease",
  "chord=E7&limit=12", "chord=C%23m7b5", "chord=Bb&order=music", "chord=A/C%23",
  "chord=Gmaj7&rule=inversion%3Dany&rule=silent-strings%3Dthumb", "chord=D&capo=5",
  "chord=Em&tuning=D3,A3,D4,G4,B4,E5",
}
local counter = 0

request = function()
  counter = counter + 1
  return wrk.format("GET", "/api/search?" .. searches[(counter % #searches) + 1])
end

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    "load: requests=%d seconds=%.2f rps=%.0f p50_ms=%.2f p99_ms=%.2f max_ms=%.2f " ..
    "errors_connect=%d errors_read=%d errors_write=%d errors_status=%d errors_timeout=%d\n",
    summary.requests, summary.duration / 1e6, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000,
    e.connect, e.read, e.write, e.status, e.timeout))
end
