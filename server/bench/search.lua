-- wrk: text searches of 3 to 8 characters, in turn.
local texts = {"tra", "relay", "loop", "pulse", "sig", "4-20mA", "encoder", "dual", "head",
               "isolat", "USB", "supply", "RTD", "conv", "alarm", "tropic"}
local i = 0
request = function()
  i = i + 1
  return wrk.format("GET", "/api/search?q=" .. texts[(i % #texts) + 1])
end

dofile(os.getenv("ZELT_BENCH_DIR") .. "/report.lua")
