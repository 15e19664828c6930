// The searches that run on every keystroke: the stock-in screen's product
// search and the product master's similar names. Each call is one keystroke's
// query through the same function the screen calls, with the typed text
// taken from real product names of the data file.
#include "bench_suites.h"
#include "masters/master_pattern.h"
#include "masters/products.h"
#include "measure.h"
#include "stock_in/stock_in_data.h"

#include <benchmark/benchmark.h>

namespace tarvo::bench {

namespace {

// What a user has typed after `length` keys: the start of a product name.
QString typed_prefix(long i, int length)
{
    const auto& names = env().names;
    return names[size_t(i) % names.size()].left(length);
}

// A piece from inside a name, for the contains form of the similar names.
QString typed_inside(long i, int length)
{
    const auto& names = env().names;
    return names[size_t(i) % names.size()].mid(1, length);
}

}  // namespace

void register_search()
{
    for (int length : {1, 3, 6}) {
        add_measured({"search/stock_in_product_prefix_" + std::to_string(length), Floor::select, 500,
                      [length](Db& db, long i) {
                          benchmark::DoNotOptimize(
                              stock_in::list_matching_products(db, typed_prefix(i, length), 0));
                      }});
    }
    // The product master refills its similar-names grid from the second
    // character on.
    for (int length : {2, 3, 6}) {
        add_measured({"similar/product_master_prefix_" + std::to_string(length), Floor::select, 500,
                      [length](Db& db, long i) {
                          benchmark::DoNotOptimize(masters::similar_products(db, typed_prefix(i, length)));
                      }});
    }
    // The '%typed%' form of the similar names (the customer and account
    // masters search names so): written here with the product master's
    // columns, to watch the trigram index on upper(mname). Replace it with
    // the masters' own function once one searches products this way.
    for (int length : {3, 6}) {
        add_measured({"similar/name_contains_" + std::to_string(length), Floor::select, 500,
                      [length](Db& db, long i) {
                          benchmark::DoNotOptimize(db.rows(
                              "select m.mname, m.packing, f.shortname from medicines m"
                              " join manufactures f on f.man_code = m.man"
                              " where upper(m.mname) like ? order by m.mname limit ?",
                              {masters::like_pattern(typed_inside(i, length), masters::Match::contains),
                               masters::similar_names_limit}));
                      }});
    }
}

}  // namespace tarvo::bench
