-- wrk: one wizard page request after another, the answers of two pages replayed each time.
wrk.method = "POST"
wrk.path = "/api/wizard/" .. os.getenv("ZELT_BENCH_PART")
wrk.body = '{"answers":[{},{}]}'
wrk.headers["Content-Type"] = "application/json"

dofile(os.getenv("ZELT_BENCH_DIR") .. "/report.lua")
