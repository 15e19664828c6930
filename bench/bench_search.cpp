// The searches that run on every keystroke: the stock-in screen's product
// search and the product master's similar names. Each call is one keystroke's
// query through the same function the screen calls, with the typed text
// taken from real product names of the data file; the screen's figure types
// the key into the purchase form itself and waits for the grid drawn.
#include "bench_suites.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "core/master_pattern.h"
#include "masters/products.h"
#include "measure.h"
#include "stock_in/forms/purchase.h"
#include "stock_in/stock_in_data.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <benchmark/benchmark.h>

#include <memory>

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

// The purchase form open offscreen with the focus in its product field, on
// a connection of its own as a workstation's.
struct SearchScreen {
    Workstation desk;
    std::unique_ptr<stock_in::purchase> form;

    SearchScreen()
    {
        form = std::make_unique<stock_in::purchase>(desk.state);
        show_active(form.get(), "the purchase form");
        form->line_entry().txt_product->setFocus();
        QApplication::processEvents();
    }
};

stock_in::purchase& search_form() { return *kept_until_tear_down<SearchScreen>().form; }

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
    // The screen: the field holds the first n-1 characters of a name, the
    // call types the n-th and lets the list of matches be drawn. The form
    // searches from the third character on.
    for (int length : {3, 6}) {
        add_measured({"screen/stock_in_search_refresh_" + std::to_string(length), Floor::select, 300,
                      [length](Db&, long i) {
                          QLineEdit* field = search_form().line_entry().txt_product;
                          QTest::keyClick(field, typed_prefix(i, length).back().toLatin1());
                          QApplication::processEvents();
                          if (field->text() != typed_prefix(i, length) || !search_form().search_list().g->isVisible())
                              throw std::runtime_error("typing did not bring up the list of matches");
                      },
                      [length](Db&, long i) {
                          search_form().line_entry().txt_product->setText(typed_prefix(i, length - 1));
                          QApplication::processEvents();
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
