// The order requests raised while billing, and the supplier-manufacturer
// links, against a data file.
#include "order_fixture.h"
#include "orders/order_requests.h"
#include "orders/supplier_links.h"
#include "core/datafile.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tarvo::orders {
namespace {

using test::OrderYearTest;

class Requests : public OrderYearTest {
protected:
    Requests()
    {
        // P (ASPIRIN), Q (BROMO), R (CALPOL) pending; an earlier request for
        // P numbered 3 with 5 ordered.
        const char* request =
            "insert into req_ord_tbl (mcode, ord_qty, pro_date, ord_no_ad) values (?, ?, ?, ?)";
        db().run_sql(request, {1, 5, QDate(2026, 3, 1), 3});
        db().run_sql(request, {1, 0, QDate(2026, 3, 9), 0});
        db().run_sql(request, {2, 0, QDate(2026, 3, 9), 0});
        db().run_sql(request, {3, 0, QDate(2026, 3, 10), 0});
    }
};

QStringList column(const std::vector<RequestRow>& rows, int col)
{
    QStringList out;
    for (const RequestRow& r : rows) out << r[col];
    return out;
}

TEST_F(Requests, SaveNumbersTheRowsGivenQuantitiesByTheirOwnKeys)
{
    std::vector<RequestRow> rows = pending_requests(db());
    ASSERT_EQ(column(rows, req_product), QStringList({"aspirin", "bromo", "calpol"}));
    EXPECT_EQ(rows[0][req_date], "09/03/26");
    EXPECT_EQ(rows[0][req_cur_stk], "30");
    rows[0][req_qty] = "2";
    rows[1][req_qty] = "4";
    rows[1][req_disc] = "1.5";
    const RequestsSaved s = save_requests(db(), rows, 0);
    ASSERT_EQ(s.kind, RequestsSaved::saved);
    EXPECT_EQ(s.number, 4);
    EXPECT_EQ(column(requests_of_order(db(), 4), req_qty), QStringList({"2", "4"}));
    EXPECT_EQ(column(requests_of_order(db(), 4), req_disc), QStringList({"0", "1.5"}));
    EXPECT_EQ(column(requests_of_order(db(), 3), req_qty), QStringList({"5"})) << "the earlier order stays";
    EXPECT_EQ(column(pending_requests(db()), req_product), QStringList({"calpol"}));

    // Nothing given a quantity: nothing written, and an empty new list ends silently.
    EXPECT_EQ(save_requests(db(), pending_requests(db()), 0).kind, RequestsSaved::nothing);
    EXPECT_EQ(save_requests(db(), {}, 0).kind, RequestsSaved::empty);
}

TEST_F(Requests, AFractionalQuantityIsRefusedAndNothingWritten)
{
    for (const auto& [qty, fqty] : {std::pair{"2.5", "0"}, {"0.4", "0"}, {"2", "1.5"}}) {
        std::vector<RequestRow> rows = pending_requests(db());
        rows[0][req_qty] = "3";
        rows[1][req_qty] = qty;
        rows[1][req_fqty] = fqty;
        EXPECT_EQ(save_requests(db(), rows, 0).kind, RequestsSaved::fractional) << qty << " + " << fqty;
    }
    EXPECT_EQ(pending_requests(db()).size(), 3u) << "nothing numbered";
}

TEST_F(Requests, AnOpenedOrderKeepsItsNumberAndAnUnknownOneIsNoOrder)
{
    std::vector<RequestRow> rows = requests_of_order(db(), 3);
    ASSERT_EQ(rows.size(), 1u);
    rows[0][req_fqty] = "1";
    const RequestsSaved s = save_requests(db(), rows, 3);
    EXPECT_EQ(s.kind, RequestsSaved::saved);
    EXPECT_EQ(s.number, 3);
    EXPECT_EQ(db().scalar("select fqty from req_ord_tbl where ord_no_ad = 3").toInt(), 1);

    EXPECT_TRUE(requests_of_order(db(), 99).empty());
    rows = pending_requests(db());
    rows[2][req_qty] = "1";
    EXPECT_EQ(save_requests(db(), rows, 0).number, 4) << "numbered as a new order, not 99";
}

// Two workstations list the same pending requests; B saves ASPIRIN in an
// order first. A's SAVE from its older list writes nothing: the request
// stays in B's order, and A's other rows wait for a list read again.
TEST_F(Requests, ARequestInAnOrderIsRefusedForAnother)
{
    std::vector<RequestRow> seen_by_a = pending_requests(db());
    Db b = file.open_another();
    std::vector<RequestRow> seen_by_b = pending_requests(b);
    seen_by_b[0][req_qty] = "3";
    const RequestsSaved by_b = save_requests(b, seen_by_b, 0);
    ASSERT_EQ(by_b.kind, RequestsSaved::saved);

    seen_by_a[0][req_qty] = "7";
    seen_by_a[1][req_qty] = "2";
    EXPECT_EQ(save_requests(db(), seen_by_a, 0).kind, RequestsSaved::taken);
    EXPECT_EQ(column(requests_of_order(db(), by_b.number), req_qty), QStringList({"3"}));
    EXPECT_EQ(column(pending_requests(db()), req_product), QStringList({"bromo", "calpol"}));

    // Nor may the request be written under an order opened elsewhere.
    std::vector<RequestRow> in_3 = requests_of_order(db(), 3);
    in_3[0][req_code] = seen_by_a[1][req_code];
    EXPECT_EQ(save_requests(db(), in_3, 3).kind, RequestsSaved::taken);
    EXPECT_EQ(column(requests_of_order(db(), 3), req_qty), QStringList({"5"}));
}

TEST_F(Requests, DeleteAndPrintRun)
{
    const std::vector<RequestRow> rows = pending_requests(db());
    delete_request(db(), rows[0][req_code].toLongLong());
    EXPECT_EQ(column(pending_requests(db()), req_product), QStringList({"bromo", "calpol"}));
    EXPECT_EQ(requests_of_order(db(), 3).size(), 1u);

    const ReportRun draft = request_print_run(0, 0, false, true);
    EXPECT_EQ(template_relative_path(draft), "sal_rpts/order_req.rpt");
    EXPECT_EQ(draft.selection, "{req_ord_tbl.ord_no_ad}=0");
    EXPECT_EQ(template_relative_path(request_print_run(4, 1, true, false)), "sal_rpts/order_req_s.rpt");
}

class Links : public OrderYearTest {};

// A supplier under a sub-group of Sundry Creditors can be linked, as the
// purchases take it; a customer cannot.
TEST_F(Links, SuppliersUnderASubGroupOfSundryCreditorsAreListed)
{
    db().run_sql("insert into ledger_grps (code, name, parent) values (150, 'LOCAL CREDITORS', 23)");
    db().run_sql(
        "insert into ledger_acts (code, name, type) values (303, 'GAMMA D''SOUZA', 150), "
        "(401, 'A CUSTOMER', 24)");
    std::vector<long long> codes;
    for (const masters::ListEntry& e : link_suppliers(db())) codes.push_back(e.key);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<long long>{301, 302, 303}));
}

TEST_F(Links, ListsBothWaysAndRefusesAPairTwice)
{
    LinkList none = manufacturers_of(db(), 302);
    EXPECT_EQ(none.heading1, "No Manufacturers");
    EXPECT_TRUE(none.rows.empty());

    EXPECT_EQ(add_link(db(), 302, 2, "  weekly  "), LinkAdded::added);
    EXPECT_EQ(add_link(db(), 302, 1, ""), LinkAdded::added);
    EXPECT_EQ(add_link(db(), 302, 2, "again"), LinkAdded::duplicate);
    EXPECT_EQ(db().scalar("select tag from sup_det where sup_code = 302 and man_code = 2").toString(),
              "weekly");

    const LinkList g1 = manufacturers_of(db(), 302);
    EXPECT_EQ(g1.heading0, "man_code");
    EXPECT_EQ(g1.heading1, "BETA PHARMA`s Manufacturers");
    ASSERT_EQ(g1.rows.size(), 2u);
    EXPECT_EQ(g1.rows[0].text, "ALPHA LABS");
    const LinkList g2 = suppliers_of(db(), 1);
    EXPECT_EQ(g2.heading1, "ALPHA LABS`s Suppliers");
    ASSERT_EQ(g2.rows.size(), 2u);
    EXPECT_EQ(g2.rows[0].text, "BETA PHARMA");
    EXPECT_EQ(g2.rows[1].key, 301);

    delete_link(db(), 302, 1);
    EXPECT_EQ(suppliers_of(db(), 1).rows.size(), 1u);
    EXPECT_EQ(suppliers_of(db(), 2).heading1, "BETA LABS`s Suppliers");
    EXPECT_EQ(suppliers_of(db(), 3).heading1, "No Suppliers");
}

// The program's securing of an older data file (its start on the server's
// workstation) adds the key.
TEST_F(Links, TheUpgradeKeysAnOlderFileKeepingOneOfEachPair)
{
    db().run_sql("alter table sup_det drop constraint sup_det_pair");
    db().run_sql("update tarvo_schema set step = 0");  // as a data file made before the steps
    db().run_sql("insert into sup_det (sup_code, man_code) values (301, 1), (301, 1), (302, 1)");
    secure_data_file(tarvo::test::harness_server(), file.name());
    EXPECT_EQ(db().scalar("select count(*) from sup_det").toInt(), 2);
    EXPECT_EQ(add_link(db(), 302, 1, ""), LinkAdded::duplicate);
}

}  // namespace
}  // namespace tarvo::orders
