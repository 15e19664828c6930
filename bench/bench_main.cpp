// tarvo_bench: one throwaway server, one generated year, and every figure
// measured on one connection beside the floors of the same run. Google
// Benchmark's options apply (--benchmark_filter=search, --benchmark_format=json);
// the Markdown table at the end is the one docs/performance.md keeps. The
// screens of the figures are drawn offscreen unless QT_QPA_PLATFORM says
// otherwise.
#include "bench_suites.h"
#include "measure.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Asked only for the figures' names (--benchmark_list_tests): no server and
// no year are needed for that, and making the year takes minutes.
bool only_listing(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--benchmark_list_tests" || a == "--benchmark_list_tests=true" || a == "--benchmark_list_tests=1")
            listing = true;
        else if (a == "--benchmark_list_tests=false" || a == "--benchmark_list_tests=0")
            listing = false;
    }
    return listing;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool listing = only_listing(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    int rc = 0;
    std::signal(SIGINT, tarvo::bench::stop_own_server_at_signal);
    std::signal(SIGTERM, tarvo::bench::stop_own_server_at_signal);
    try {
        if (!listing)
            tarvo::bench::set_up();
        tarvo::bench::register_floors();
        tarvo::bench::register_search();
        tarvo::bench::register_stock_in();
        tarvo::bench::register_returns();
        tarvo::bench::register_vouchers();
        tarvo::bench::register_logon();
        tarvo::bench::register_billing();
        tarvo::bench::register_credit_sales();
        tarvo::bench::register_account_reports();
        tarvo::bench::register_orders();
        tarvo::bench::register_reports();
        tarvo::bench::register_workstations();
        benchmark::RunSpecifiedBenchmarks();
        if (!listing)
            tarvo::bench::print_summary(std::cout);
    } catch (const tarvo::DbError& e) {
        std::fprintf(stderr, "database error %s: %s\n", qPrintable(e.sqlstate()), qPrintable(e.message()));
        rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    try {
        tarvo::bench::tear_down();
    } catch (const tarvo::DbError& e) {
        std::fprintf(stderr, "database error at tear-down %s: %s\n", qPrintable(e.sqlstate()), qPrintable(e.message()));
        rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "at tear-down: %s\n", e.what());
        rc = 1;
    }
    for (const std::string& f : tarvo::bench::failed_figures()) {
        std::fprintf(stderr, "FAILED %s\n", f.c_str());
        rc = 1;
    }
    benchmark::Shutdown();
    return rc;
}
