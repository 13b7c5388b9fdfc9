# url_bench compares the URL parser with libcurl's URL API on the same corpus.
pkg_check_modules(SANVIR_BENCH_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(url_bench PRIVATE PkgConfig::SANVIR_BENCH_CURL)
