-- wrk: one saved answer after another, served by nginx as a static file (ZELT_BENCH_FILE).
wrk.path = "/" .. os.getenv("ZELT_BENCH_FILE")

dofile(os.getenv("ZELT_BENCH_DIR") .. "/report.lua")
