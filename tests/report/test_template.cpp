#include "core/shared_state.h"
#include "report/forms/report_preview.h"
#include "report/layout.h"
#include "report/report.h"
#include "report/report_template.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::report;

TEST(report_template, ReportsTheLineOfAnError)
{
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"report page=210x297\nband detail height=5\n  field x=0 w=20 {city.name}\n", 0},  // no table
        {"from city\nband detail height=5\n  field x=0 w=20 {city.name\n", 3},
        {"from city\nband detial height=5\n", 2},
        {"from city\n  text x=0 w=10 \"outside\"\n", 2},
        {"from city\nband detail height=5\n  field x=0 {city.name}\n", 3},  // no width
        {"from city\nband detail height=5\n  field x=0 w=20 colour=red {city.name}\n", 3},
        {"from city\nband group_footer name=nosuch height=5\n", 2},
        {"from city\njoin doctors\n", 2},
        {"from city\nfrom doctors\n", 2},
        {"from city\nreport page=big\n", 2},
        {"from city\nwhere\n", 2},
        {"from city\nfrom city as city\n", 2},
        {"from city\nsort {city.name\n", 2},
        {"from ci-ty\n", 1},
    };
    for (const Case& c : cases) {
        try {
            parse_template(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text << " -> " << e.message().toStdString();
        }
    }
}

TEST(report_template, ReadsEverySetting)
{
    const Template t = parse_template(
        "# a comment\n"
        "report page=215.6x101.6 margins=1,2,3,4 font=\"Monospace\" size=8 title=\"Cash Bill\"\n"
        "from bills\n"
        "left medicines on {medicines.mcode} = {bills.mcode}\n"
        "left super\n"
        "join ledger_acts as party on ToText({party.code}) = {bills.cuscode}\n"
        "where {bills.op} = 2\n"
        "sort desc {bills.code}\n"
        "group name=bill newpage {bills.cash_no}\n"
        "formula total = Sum({bills.row_amt})\n"
        "band group_footer name=bill height=7 newpage_after\n"
        "  field x=1 y=2 w=30 h=4 align=right bold fmt=0.00 suppress_zero suppress=\"{@total} = 0\" "
        "{@total}\n"
        "  text x=0 w=20 \"  Total = \"\n"
        "  line x=0 y=6 w=200 pen=0.5\n"
        "  box x=0 y=0 w=200 h=7\n");
    EXPECT_DOUBLE_EQ(t.page_width, 215.6);
    EXPECT_DOUBLE_EQ(t.page_height, 101.6);
    EXPECT_DOUBLE_EQ(t.margin_bottom, 4);
    EXPECT_EQ(t.title, "Cash Bill");
    ASSERT_EQ(t.tables.size(), 4u);
    EXPECT_EQ(t.tables[3].table, "ledger_acts");
    EXPECT_EQ(t.tables[3].alias, "party");
    EXPECT_TRUE(t.tables[2].left);
    EXPECT_FALSE(t.tables[2].on);
    ASSERT_EQ(t.sort.size(), 1u);
    EXPECT_TRUE(t.sort[0].descending);
    ASSERT_EQ(t.groups.size(), 1u);
    EXPECT_TRUE(t.groups[0].new_page);
    EXPECT_EQ(t.formulas.count("hd1"), 1u);  // co_name, hd1 and hd2 are always there
    ASSERT_EQ(t.bands.size(), 1u);
    const Band& b = t.bands[0];
    EXPECT_TRUE(b.new_page_after);
    ASSERT_EQ(b.items.size(), 4u);
    EXPECT_EQ(b.items[0].align, Align::right);
    EXPECT_TRUE(b.items[0].font.bold);
    EXPECT_EQ(b.items[0].font.family, "Monospace");
    EXPECT_TRUE(b.items[0].suppress_zero);
    EXPECT_TRUE(b.items[0].suppress);
    EXPECT_EQ(b.items[0].format, "0.00");
    EXPECT_EQ(b.items[1].text, "  Total = ");
    EXPECT_DOUBLE_EQ(b.items[2].pen, 0.5);
}

TEST(report_template, PathIsFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Mas_Rpts");
    QFile f(dir.path() + "/Mas_Rpts/City_List_S.rpt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    ReportRun run;
    run.folder = "mas_rpts";
    run.base_name = "city_list";
    run.screen_layout = true;
    EXPECT_EQ(template_relative_path(run), "mas_rpts/city_list_s.rpt");
    const QString want = dir.path() + "/Mas_Rpts/City_List_S.rpt";
    for (const char* rel : {"mas_rpts/city_list_s.rpt", "MAS_RPTS/CITY_LIST_S.RPT",
                            "mas_rpts\\city_list_S.rpt", "\\mas_rpts\\City_List_s.rpt"})
        EXPECT_EQ(find_template(dir.path(), rel), want) << rel;
    EXPECT_EQ(find_template(dir.path(), "mas_rpts/city_list.rpt"), QString());
    EXPECT_EQ(find_template(dir.path(), "mas_rpts/../Mas_Rpts/city_list_s.rpt"), QString());

    ReportRun by_name;
    by_name.template_name = "\\invoices\\cash_bill.rpt";
    EXPECT_EQ(template_relative_path(by_name), "invoices/cash_bill.rpt");
}

namespace {

DataSet data_of(const std::vector<QString>& fields, const std::vector<std::vector<Value>>& rows)
{
    DataSet d;
    d.fields = fields;
    for (size_t i = 0; i < fields.size(); ++i) d.index.insert(fields[i], int(i));
    d.rows = rows;
    return d;
}

Document lay(const Template& t, DataSet d, std::map<QString, NodePtr> extra = {})
{
    LayoutInput in;
    in.tmpl = &t;
    in.data = std::move(d);
    in.formulas = t.formulas;
    for (auto& [k, v] : extra) in.formulas[k] = v;
    return lay_out(std::move(in));
}

std::vector<QString> page_texts(const Document& d, int page)
{
    std::vector<QString> out;
    for (const DrawOp& op : d.pages[size_t(page)].ops)
        if (op.kind == DrawOp::Kind::text)
            out.push_back(op.text);
    return out;
}

bool has(const std::vector<QString>& v, const QString& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(report_layout, GroupsSortSumAndCount)
{
    const Template t = parse_template(
        "from t\n"
        "sort {t.name}\n"
        "group name=g {t.grp}\n"
        "band group_header name=g height=5\n"
        "  field x=0 w=50 \"Group \" & {t.grp}\n"
        "band detail height=5\n"
        "  field x=0 w=50 RunningSum(1, \"g\") & \". \" & {t.name}\n"
        "band group_footer name=g height=5\n"
        "  field x=0 w=80 \"Total \" & ToText(Sum({t.amt}), 2) & \" of \" & Count({t.amt})\n"
        "band report_footer height=5\n"
        "  field x=0 w=80 \"Grand \" & ToText(Sum({t.amt}), 2) & \" max \" & Maximum({t.name})\n");
    const auto I = [](int i) { return Value::of_int(i); };
    const auto T = [](const char* s) { return Value::of_text(s); };
    const auto N = [](const char* s) { return Value::of_number(*Money::parse(s)); };
    const Document d = lay(t, data_of({"t.grp", "t.name", "t.amt"}, {{I(2), T("b"), N("1.25")},
                                                                     {I(1), T("z"), N("2")},
                                                                     {I(2), T("a"), N("3")},
                                                                     {I(1), T("c"), Value()}}));
    EXPECT_EQ(d.plain_text(),
              "Group 1\n1. c\n2. z\nTotal 2.00 of 1\nGroup 2\n1. a\n2. b\nTotal 4.25 of 2\n"
              "Grand 6.25 max z");
    ASSERT_EQ(d.group_tree().size(), 2u);
    EXPECT_EQ(d.group_tree()[1].label, "2");
}

// Rows that come in the groups' order are laid out as they come; rows out
// of it (a key that descends read ascending, a group met twice, groups the
// wrong way round) are sorted first, each record's group keys going with it,
// also when a group selection leaves some out.
TEST(report_layout, RowsInTheGroupsOrderOrNotGiveOnePrint)
{
    const Template t = parse_template(
        "from t\n"
        "sort desc {t.n}\n"
        "group name=g {t.grp}\n"
        "band group_header name=g height=5\n"
        "  field x=0 w=50 \"Group \" & {t.grp}\n"
        "band detail height=5\n"
        "  field x=0 w=50 {t.n}\n"
        "band group_footer name=g height=5\n"
        "  field x=0 w=80 \"Total \" & Sum({t.n})\n");
    struct Case {
        const char* order;
        std::vector<std::pair<int, int>> rows;  // group, n
    };
    const Case cases[] = {
        {"in order", {{1, 3}, {1, 1}, {2, 5}, {2, 2}}},
        {"ascending where the sort descends", {{1, 1}, {1, 3}, {2, 2}, {2, 5}}},
        {"a group met twice", {{1, 3}, {2, 5}, {1, 1}, {2, 2}}},
        {"groups the wrong way round", {{2, 5}, {2, 2}, {1, 3}, {1, 1}}},
        {"every row the wrong way round", {{2, 2}, {2, 5}, {1, 1}, {1, 3}}},
    };
    // The group tree names each group by its key, in the order printed.
    auto labels = [](const Document& d) {
        std::vector<QString> out;
        for (const TreeEntry& e : d.group_tree()) out.push_back(e.label);
        return out;
    };
    for (const Case& c : cases) {
        std::vector<std::vector<Value>> rows;
        for (const auto& [g, n] : c.rows) rows.push_back({Value::of_int(g), Value::of_int(n)});
        const Document all = lay(t, data_of({"t.grp", "t.n"}, rows));
        EXPECT_EQ(all.plain_text(), "Group 1\n3\n1\nTotal 4\nGroup 2\n5\n2\nTotal 7") << c.order;
        EXPECT_EQ(labels(all), (std::vector<QString>{"1", "2"})) << c.order;
        LayoutInput in;
        in.tmpl = &t;
        in.data = data_of({"t.grp", "t.n"}, rows);
        in.formulas = t.formulas;
        in.group_selection = parse_formula("Sum({t.n}) > 4");
        const Document chosen = lay_out(std::move(in));
        EXPECT_EQ(chosen.plain_text(), "Group 2\n5\n2\nTotal 7") << c.order;
        EXPECT_EQ(labels(chosen), (std::vector<QString>{"2"})) << c.order;
    }
}

namespace {

// Bills of the year's first and last day, each under its day and its
// customer, grouped besides by page number: four bands of 10 mm a page.
const Template& bill_tree_template()
{
    static const Template t = parse_template(
        "report page=210x60 margins=10,10,10,10\n"
        "from t\n"
        "group name=p PageNumber\n"
        "group name=day {t.day}\n"
        "group name=who {t.name}\n"
        "group name=bill {t.cash} + {t.credit}\n"
        "band group_header name=bill height=10\n"
        "  field x=0 w=50 {t.name}\n"
        "band detail height=10\n"
        "  field x=0 w=50 ToText({t.amt}, 4)\n");
    return t;
}

// The bills, with the last day's last (Ravi's 12 crore) or without it.
DataSet bill_tree_rows(bool with_ravi)
{
    const auto D = [](int y, int m, int d) { return Value::of_date(QDate(y, m, d)); };
    const auto I = [](int i) { return Value::of_int(i); };
    const auto T = [](const char* s) { return Value::of_text(s); };
    const auto N = [](const char* s) { return Value::of_number(*Money::parse(s)); };
    std::vector<std::vector<Value>> rows{
        {D(2026, 4, 1), T("d'souza"), I(0), I(7), N("0.0833")},
        {D(2026, 4, 1), T("D'Souza"), I(100000), I(0), N("100000")},
        {D(2027, 3, 31), Value(), I(3), I(0), N("-0.05")},
        {D(2026, 4, 1), T("D'Souza"), I(100000), I(0), N("1.5")},
    };
    if (with_ravi)
        rows.insert(rows.begin(), {D(2027, 3, 31), T("Ravi"), I(120000000), I(0), N("120000000.0000")});
    return data_of({"t.day", "t.name", "t.cash", "t.credit", "t.amt"}, rows);
}

std::shared_ptr<Document> bill_tree_on_demand(bool with_ravi)
{
    LayoutInput in;
    in.tmpl = &bill_tree_template();
    in.data = bill_tree_rows(with_ravi);
    in.formulas = bill_tree_template().formulas;
    return lay_out_on_demand(std::move(in));
}

// An entry as "level label @page".
std::string tree_entry(int level, const QString& label, int page)
{
    return std::to_string(level) + " " + label.toStdString() + " @" + std::to_string(page);
}

// Four bands of 10 mm a page: a bill's heading and its lines.
const std::vector<std::string> bill_tree_entries{
    "0 1 @0",        "1 01/04/26 @0", "2 D'Souza @0", "3 100000 @0", "2 d'souza @0",   "3 7 @0",
    "1 31/03/27 @1", "2  @1",         "3 3 @1",       "2 Ravi @1",   "3 120000000 @1",
};

// What a preview's group tree holds, row by row as its view asks for them:
// each item under its group's, with the page it goes to.
std::vector<std::string> tree_shown(const QTreeView& tree)
{
    const QAbstractItemModel& m = *tree.model();
    std::vector<std::string> shown;
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        for (int r = 0; r < m.rowCount(parent); ++r) {
            const QModelIndex i = m.index(r, 0, parent);
            EXPECT_EQ(m.parent(i), parent) << tree_entry(level, i.data().toString(), r);
            shown.push_back(tree_entry(level, i.data().toString(), i.data(Qt::UserRole).toInt()));
            walk(i, level + 1);
        }
    };
    walk(QModelIndex(), 0);
    return shown;
}

}  // namespace

// The preview's group tree names each group by its key as the group's
// first record gives it and goes to the page the group starts on. Laid out
// on demand, the labels are made when the tree is first read: after pages
// were made, the last first, the tree is the one the whole layout gives,
// and a key that depends on where it is evaluated (the page number) keeps
// the label it had while measuring. The preview's tree makes the label of
// a group when it shows it: opened closed, it labels its top alone.
TEST(report_layout, ThePreviewsGroupTreeShowsEachGroupsKeyAndPage)
{
    auto entries = [&](const std::vector<TreeEntry>& tree) {
        std::vector<std::string> out;
        for (const TreeEntry& e : tree) out.push_back(tree_entry(e.level, e.label, e.page));
        return out;
    };
    const Document whole = lay(bill_tree_template(), bill_tree_rows(true));
    ASSERT_EQ(whole.page_count(), 3);
    EXPECT_EQ(entries(whole.group_tree()), bill_tree_entries);

    const std::shared_ptr<Document> lazy = bill_tree_on_demand(true);
    ASSERT_EQ(lazy->page_count(), 3);
    EXPECT_EQ(lazy->page(2).ops.size(), whole.pages[2].ops.size());
    EXPECT_EQ(lazy->page(1).ops.size(), whole.pages[1].ops.size());

    SharedState state;
    PreviewRequest req;
    req.document = lazy;
    req.window = QRect(0, 0, 800, 600);
    req.options.has_group_tree = true;
    ReportPreview preview(state, req);
    preview.setGeometry(req.window);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    auto* tree = preview.findChild<QTreeView*>("group_tree");
    ASSERT_NE(tree, nullptr);
    tree->repaint();
    for (size_t i = 0; i < lazy->group_entries().size(); ++i)
        if (lazy->group_entries()[i].level > 0) {
            EXPECT_FALSE(lazy->group_label_made(i)) << "entry " << i << " was labelled unshown";
        }
    EXPECT_EQ(tree_shown(*tree), bill_tree_entries);
    EXPECT_EQ(entries(lazy->group_tree()), bill_tree_entries);

    // Labelled one by one, some before the rest at once, it is the same tree.
    const std::shared_ptr<Document> again = bill_tree_on_demand(true);
    for (size_t i : {size_t(9), size_t(2), size_t(0)})
        EXPECT_EQ(tree_entry(again->group_entries()[i].level, again->group_label(i),
                             again->group_entries()[i].page),
                  bill_tree_entries[i]);
    EXPECT_EQ(again->group_label(11), QString());  // past the last entry
    EXPECT_EQ(entries(again->group_tree()), bill_tree_entries);
}

// In the group tree the arrow keys move and open, Enter or a click shows
// the page the group starts on; a refresh shows the new document's tree,
// closed, and its first page.
TEST(report_layout, ThePreviewsGroupTreeGoesToAGroupsPageByKeysAndClick)
{
    SharedState state;
    PreviewRequest req;
    req.document = bill_tree_on_demand(true);
    req.window = QRect(0, 0, 800, 600);
    req.options.has_group_tree = true;
    req.options.has_refresh = true;
    req.refresh = [] { return std::shared_ptr<const Document>(bill_tree_on_demand(false)); };
    ReportPreview preview(state, req);
    preview.setGeometry(req.window);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    auto* tree = preview.findChild<QTreeView*>("group_tree");
    ASSERT_NE(tree, nullptr);

    struct Case {
        const char* keys;   // d down, u up, r right (opens), l left (closes), e Enter
        const char* label;  // the group the keys reach
        int page;
    };
    const Case cases[] = {
        {"e", "1", 0},
        {"rde", "01/04/26", 0},
        {"rdde", "31/03/27", 1},
        {"rddrde", "", 1},
        {"rddrddrdue", "Ravi", 1},
        {"rdrdrde", "100000", 0},
        {"rddrddrde", "120000000", 1},
        {"rddrddrdllle", "31/03/27", 1},
    };
    for (const Case& c : cases) {
        tree->collapseAll();
        tree->setFocus();
        tree->setCurrentIndex(tree->model()->index(0, 0));
        preview.show_page(2);
        for (const char* k = c.keys; *k; ++k) {
            const Qt::Key key = *k == 'd'   ? Qt::Key_Down
                                : *k == 'u' ? Qt::Key_Up
                                : *k == 'r' ? Qt::Key_Right
                                : *k == 'l' ? Qt::Key_Left
                                            : Qt::Key_Return;
            QTest::keyClick(tree, key);
        }
        EXPECT_EQ(tree->currentIndex().data().toString(), c.label) << c.keys;
        EXPECT_EQ(preview.current_page(), c.page) << c.keys;

        // A click on the same group after another page was shown.
        preview.show_page(2);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->currentIndex()).center());
        EXPECT_EQ(preview.current_page(), c.page) << c.keys << " clicked";
    }

    tree->expandAll();
    preview.show_page(2);
    ASSERT_TRUE(preview.refresh());
    EXPECT_EQ(preview.current_page(), 0);
    EXPECT_EQ(preview.page_count(), 2);
    EXPECT_FALSE(tree->isExpanded(tree->model()->index(0, 0)));
    const std::vector<std::string> without_ravi(bill_tree_entries.begin(), bill_tree_entries.end() - 2);
    EXPECT_EQ(tree_shown(*tree), without_ravi);
}

// The page breaks are measured before the pages are made: a band that grows
// with its text is measured record by record wherever it stands among bands
// of a fixed height, and the pages made on demand are those of one pass.
TEST(report_layout, AGrowingBandAmongFixedOnesIsMeasured)
{
    // 40 mm a page; a record is a 5 mm line and a name wrapped to three
    // lines (15 mm): two records a page, where fixed bands alone fit four.
    const QString fixed = "band detail height=5\n  field x=0 w=90 \"Row \" & {t.n}\n";
    const QString growing = "band detail height=5\n  field x=0 w=30 grow {t.name}\n";
    for (bool growing_first : {false, true}) {
        SCOPED_TRACE(growing_first);
        const Template t = parse_template("report page=100x40 margins=0,0,0,0 font=\"Monospace\" size=10\n"
                                          "from t\n" +
                                          (growing_first ? growing + fixed : fixed + growing));
        std::vector<std::vector<Value>> rows;
        for (int i = 1; i <= 4; ++i)
            rows.push_back({Value::of_int(i), Value::of_text("D'SOUZA AND SONS PHARMA DISTRIBUTORS")});
        LayoutInput in;
        in.tmpl = &t;
        in.data = data_of({"t.n", "t.name"}, rows);
        in.formulas = t.formulas;
        const auto on_demand = lay_out_on_demand(std::move(in));
        const Document whole = lay(t, data_of({"t.n", "t.name"}, rows));
        ASSERT_EQ(whole.page_count(), 2);
        ASSERT_EQ(on_demand->page_count(), 2);
        for (int p = 0; p < 2; ++p) {
            std::vector<QString> made;
            for (const DrawOp& op : on_demand->page(p).ops)
                if (op.kind == DrawOp::Kind::text)
                    made.push_back(op.text);
            EXPECT_EQ(made, page_texts(whole, p)) << "page " << p;
            EXPECT_TRUE(has(made, "Row " + QString::number(2 * p + 2))) << "page " << p;
        }
    }
}

TEST(report_layout, BreaksPagesAndRepeatsHeaders)
{
    // 40 mm of body between a 10 mm heading and a 10 mm footer: eight 5 mm lines a page.
    const Template t = parse_template(
        "report page=100x80 margins=0,10,0,10\n"
        "from t\n"
        "sort {t.n}\n"
        "band page_header height=10\n"
        "  field x=0 w=90 \"Head from \" & {t.n} & \" b/f \" & RunningSum({t.n})\n"
        "band detail height=5\n"
        "  field x=0 w=90 {t.n}\n"
        "band page_footer height=10\n"
        "  field x=0 w=90 \"Page \" & PageNumber & \" of \" & TotalPageCount & \" sum \" & PageSum({t.n})\n");
    std::vector<std::vector<Value>> rows;
    for (int i = 20; i >= 1; --i) rows.push_back({Value::of_int(i)});
    const Document d = lay(t, data_of({"t.n"}, rows));
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_TRUE(has(page_texts(d, 0), "Head from 1 b/f 0"));
    EXPECT_TRUE(has(page_texts(d, 1), "Head from 9 b/f 36"));
    EXPECT_TRUE(has(page_texts(d, 0), "Page 1 of 3 sum 36"));
    EXPECT_TRUE(has(page_texts(d, 2), "Page 3 of 3 sum 74"));  // 17 + 18 + 19 + 20
    EXPECT_EQ(page_texts(d, 1).size(), 10u);
}

TEST(report_layout, NewPageGroupsSuppressionAndGrowingText)
{
    const Template t = parse_template(
        "report page=100x100 margins=0,0,0,0 font=\"Monospace\" size=10\n"
        "from t\n"
        "group name=bill newpage {t.no}\n"
        "band page_header height=5\n"
        "  field x=0 w=90 \"Bill \" & {t.no}\n"
        "band detail height=5 suppress=\"{t.qty} = 0\"\n"
        "  field x=0 w=30 grow {t.name}\n"
        "  field x=40 w=20 suppress_zero {t.disc}\n");
    const auto I = [](int i) { return Value::of_int(i); };
    const auto T = [](const char* s) { return Value::of_text(s); };
    const Document d = lay(t, data_of({"t.no", "t.name", "t.qty", "t.disc"},
                                      {{I(16), T("ONE"), I(1), I(0)},
                                       {I(17), T("A VERY LONG PRODUCT NAME THAT WRAPS"), I(2), I(5)},
                                       {I(17), T("HIDDEN"), I(0), I(0)}}));
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(page_texts(d, 0), (std::vector<QString>{"Bill 16", "ONE"}));
    const auto p2 = page_texts(d, 1);
    EXPECT_EQ(p2.front(), "Bill 17");
    EXPECT_TRUE(has(p2, "5"));
    EXPECT_FALSE(has(p2, "HIDDEN"));
    EXPECT_GT(p2.size(), 3u);  // the long name took more than one line
    for (const DrawOp& op : d.pages[1].ops) {
        if (op.kind == DrawOp::Kind::text && op.rect.x() < 1) {
            EXPECT_LE(text_width_mm(op.font, op.text), 30.1) << op.text.toStdString();
        }
    }
}

// A growing heading keeps the template's blanks: on one line whole, and when
// it wraps, each line is a piece of the text as written, starting at a word.
TEST(report_layout, GrowingTextKeepsItsBlanks)
{
    const QString heading = "Shelf Stock  As On 31/03/26   Of  D'SOUZA  AND SONS";
    for (int width : {190, 40}) {
        SCOPED_TRACE(width);
        const Template t = parse_template(
            "report page=200x100 margins=0,0,0,0 font=\"Monospace\" size=10\n"
            "from t\n"
            "band detail height=5\n"
            "  field x=0 w=" +
            QString::number(width) + " grow {t.name}\n");
        const Document d = lay(t, data_of({"t.name"}, {{Value::of_text(heading)}}));
        const std::vector<QString> lines = page_texts(d, 0);
        if (width == 190) {
            EXPECT_EQ(lines, std::vector<QString>{heading});
            continue;
        }
        ASSERT_GT(lines.size(), 1u);
        int from = 0;
        for (const QString& l : lines) {
            EXPECT_FALSE(l.startsWith(' ')) << l.toStdString();
            const int at = heading.indexOf(l, from);
            EXPECT_GE(at, from) << l.toStdString();
            from = at + l.size();
        }
        EXPECT_TRUE(lines.front().contains("Stock  As")) << lines.front().toStdString();
    }
}

// A heading a little wider than its field shows whole in a smaller type; a
// text far wider is cut only after the type has shrunk as far as it may.
TEST(report_layout, AWideTextShrinksBeforeItIsCut)
{
    const QString heading = "Trial Balance, For  ALL Accounts With Transactions In The Specified Period.";
    struct Case {
        double width_share;  // of the text's width at its own size
        bool whole;
    };
    const FontSpec font{.family = "Monospace", .size = 10};
    const double full = text_width_mm(font, heading);
    for (const Case c : {Case{1.2, true}, Case{0.8, true}, Case{0.65, true}, Case{0.4, false}}) {
        SCOPED_TRACE(c.width_share);
        const double width = full * c.width_share;
        const Template t = parse_template("report page=400x100 margins=0,0,0,0 font=\"Monospace\" size=10\n"
                                          "from t\n"
                                          "band detail height=5\n"
                                          "  field x=0 w=" +
                                          QString::number(width, 'f', 2) + " {t.name}\n");
        const Document d = lay(t, data_of({"t.name"}, {{Value::of_text(heading)}}));
        ASSERT_EQ(d.pages[0].ops.size(), 1u);
        const DrawOp& op = d.pages[0].ops[0];
        EXPECT_EQ(op.text == heading, c.whole) << op.text.toStdString();
        EXPECT_LE(text_width_mm(op.font, op.text), width + 0.05);
        EXPECT_GE(op.font.size, 6.0);
        if (c.width_share >= 1) {
            EXPECT_EQ(op.font.size, 10.0) << "a text that fits keeps its size";
        }
    }
}

TEST(report_layout, EmptyDataStillPrintsTheFrame)
{
    const Template t = parse_template(
        "from t\n"
        "band page_header height=5\n"
        "  text x=0 w=50 \"LIST\"\n"
        "band detail height=5\n"
        "  field x=0 w=50 {t.name}\n"
        "band report_footer height=5\n"
        "  field x=0 w=50 \"Count \" & Count({t.name})\n");
    const Document d = lay(t, data_of({"t.name"}, {}));
    EXPECT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(d.plain_text(), "LIST\nCount 0");
}

// The records a report holds come back as they went in, in the order the
// layout gives them: a new order of every record (cycles of it, records
// more than one block apart) or some records kept in their order.
TEST(report_rows, KeepEveryValueInTheOrderGiven)
{
    const auto record = [](int i) {
        return std::vector<Value>{Value::of_int(i), i % 5 == 0 ? Value() : Value::of_text(i % 2 ? "O'BRIEN" : "P"),
                                  Value::of_number(Money::from_units(1000000000LL + i)),
                                  Value::of_date(QDate(2026, 3, 1).addDays(i % 31)), Value::of_bool(i % 3 == 0)};
    };
    struct Case {
        const char* what;
        int records;
        std::vector<int> order;
    };
    std::vector<int> reversed(20000);
    for (int i = 0; i < 20000; ++i) reversed[size_t(i)] = 19999 - i;
    const Case cases[] = {
        {"cycles of three and two", 5, {2, 0, 1, 4, 3}},
        {"as they stand", 4, {0, 1, 2, 3}},
        {"across blocks, reversed", 20000, reversed},
        {"some kept", 6, {0, 2, 5}},
        {"none kept", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows;
        for (int i = 0; i < c.records; ++i) rows.push_back(record(i));
        const Rows copy = rows;
        rows.reorder(c.order);
        ASSERT_EQ(rows.size(), c.order.size());
        for (size_t i = 0; i < c.order.size(); ++i) {
            const std::vector<Value> want = record(c.order[i]);
            for (int col = 0; col < 5; ++col) {
                const Value got = rows.at(i, col);
                ASSERT_EQ(got.kind(), want[size_t(col)].kind()) << i << "," << col;
                ASSERT_EQ(Value::compare(got, want[size_t(col)]), 0) << i << "," << col;
            }
        }
        ASSERT_EQ(copy.size(), size_t(c.records)) << "a copy keeps its own records";
        if (c.records > 0) {
            EXPECT_EQ(copy.at(size_t(c.records - 1), 0).as_int(), c.records - 1);
        }
    }
}

// A column holds each word in the fewest bytes its values need so far: a
// value that needs more, set before or after the others (a piece is read
// column by column), makes the column wider without changing what it held;
// a column of more than one kind keeps each field's kind. Each column comes
// back as it went in, in a new order too, and ranks as its values compare.
TEST(report_rows, EachColumnKeepsItsValuesWhateverTheirWidth)
{
    const auto T = [](const char* s) { return Value::of_text(s); };
    const auto N = [](const char* s) { return Value::of_number(*Money::parse(s)); };
    const auto I = [](std::int64_t i) { return Value::of_int(i); };
    const auto D = [](int y, int m, int d) { return Value::of_date(QDate(y, m, d)); };
    struct Case {
        const char* what;
        std::vector<Value> values;
    };
    const Case cases[] = {
        {"amounts from a paisa to 12 crore", {N("0.01"), N("1"), N("1000"), Value(), N("100000"), N("120000000"),
                                              N("-120000000"), N("0.01")}},
        {"whole numbers at the ends", {I(INT64_MAX), I(INT64_MIN), I(0), Value(), I(-1), I(INT64_MAX)}},
        {"days over two centuries", {D(2026, 4, 1), D(2026, 4, 2), D(1901, 1, 1), Value(), D(2099, 12, 31)}},
        {"nulls before a wide word", {Value(), Value(), I(1LL << 40), I(3), I(-(1LL << 40))}},
        {"texts", {T("O'NEIL'S"), T("CROCIN 500"), T("CROCIN 500"), Value(), T(""), T("o'neil's")}},
        {"truths", {Value::of_bool(true), Value(), Value::of_bool(false), Value::of_bool(true)}},
        {"kinds mixed", {I(5), N("5"), T("5"), Value(), Value::of_bool(true), D(2026, 4, 1), N("100000"), I(300)}},
    };
    // Each field set as a piece of the rows sets it.
    const auto set = [](Rows& rows, size_t row, const Value& v) {
        switch (v.kind()) {
            case Value::Kind::null:
                break;
            case Value::Kind::text:
                rows.set_text(row, 0, v.as_text());
                break;
            case Value::Kind::boolean:
                rows.set(row, 0, v.kind(), v.as_bool() ? 1 : 0);
                break;
            case Value::Kind::integer:
                rows.set(row, 0, v.kind(), v.as_int());
                break;
            case Value::Kind::number:
                rows.set(row, 0, v.kind(), v.as_number().units());
                break;
            case Value::Kind::date:
                rows.set(row, 0, v.kind(), v.as_date().toJulianDay());
                break;
        }
    };
    const auto same = [](const Rows& rows, const std::vector<Value>& want) {
        ASSERT_EQ(rows.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const Value got = rows.at(i, 0);
            ASSERT_EQ(got.kind(), want[i].kind()) << i;
            ASSERT_EQ(Value::compare(got, want[i]), 0) << i << ": " << got.as_text().toStdString();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t n = c.values.size();
        Rows given, read;
        for (const Value& v : c.values) given.push_back({v});
        // Read as a piece: room for every record, then the fields from the last up.
        read.add_records(1, n);
        for (size_t i = n; i-- > 0;) set(read, i, c.values[i]);
        // Read as two pieces of a cursor, each column of a piece at once.
        Rows pieces;
        for (const auto& [from, to] : {std::pair<size_t, size_t>{0, n / 2}, {n / 2, n}}) {
            const size_t at = pieces.add_records(1, to - from);
            std::vector<std::int64_t> words;
            std::vector<std::uint8_t> present;
            Value::Kind kind = Value::Kind::null;
            for (size_t i = from; i < to; ++i) {
                const Value& v = c.values[i];
                present.push_back(v.is_null() ? 0 : 1);
                words.push_back(v.kind() == Value::Kind::text ? pieces.text_number(0, v.as_text())
                                : v.kind() == Value::Kind::number ? v.as_number().units()
                                : v.kind() == Value::Kind::date ? v.as_date().toJulianDay()
                                : v.kind() == Value::Kind::boolean ? std::int64_t(v.as_bool())
                                                                   : (v.is_null() ? 0 : v.as_int()));
                if (!v.is_null())
                    kind = v.kind();
            }
            // A piece is of one kind; a column of mixed kinds is set a field at a time.
            const bool one_kind = std::all_of(c.values.begin() + long(from), c.values.begin() + long(to),
                                              [&](const Value& v) { return v.is_null() || v.kind() == kind; });
            if (one_kind)
                pieces.set_column(at, 0, kind, words.data(), present.data(), to - from);
            else
                for (size_t i = from; i < to; ++i) set(pieces, i, c.values[i]);
        }
        same(given, c.values);
        same(read, c.values);
        same(pieces, c.values);
        // A field copied from the record before it, as a repeated text is.
        Rows copied;
        copied.add_records(1, n);
        set(copied, 0, c.values[0]);
        for (size_t i = 1; i < n; ++i) copied.copy(i, 0, i - 1);
        same(copied, std::vector<Value>(n, c.values[0]));

        const std::vector<std::int32_t> ranks = read.ranks(0);
        for (size_t a = 0; a < n; ++a)
            for (size_t b = 0; b < n; ++b) {
                const int want = Value::compare(c.values[a], c.values[b]);
                EXPECT_EQ(ranks[a] < ranks[b] ? -1 : (ranks[a] > ranks[b] ? 1 : 0), want) << a << " against " << b;
            }

        std::vector<int> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = int(n - 1 - i);
        read.reorder(order);
        same(read, std::vector<Value>(c.values.rbegin(), c.values.rend()));
        // A wider value after the new order still leaves the others as they were.
        read.add_records(1, 1);
        set(read, n, I(INT64_MIN));
        std::vector<Value> want(c.values.rbegin(), c.values.rend());
        want.push_back(I(INT64_MIN));
        same(read, want);
    }
}

// The ranks a sort of the layout compares order a column's values as the
// values themselves compare: texts without regard to case and then with it
// (a mark between the capitals and the small letters as the small letters
// place it, a letter past ASCII among them),
// a null first, a whole number beside the same amount, days; a text kept
// twice (past the texts a column looks up again) ranks once.
TEST(report_rows, RanksOrderAsTheValuesCompare)
{
    const auto T = [](const char* s) { return Value::of_text(s); };
    const auto N = [](const char* s) { return Value::of_number(*Money::parse(s)); };
    struct Case {
        const char* what;
        std::vector<Value> values;
    };
    const Case cases[] = {
        {"texts",
         {T("O'NEIL'S"), T("o'neil's"), T("O'Neil's"), T("ASPIRIN"), T("aspirin 2"), Value(), T(""),
          T("O'NEIL'S"), T("ZINC"), T("aspirin")}},
        // Marks between the capitals and the small letters, and letters past
        // ASCII beside the same words in ASCII.
        {"texts with marks and other letters",
         {T("A_B"), T("a[b"), T("AZ"), T("a_b"), T("A{B"), T("a`b"), T("D'COSTA & SONS"), T("d'costa & sons"),
          T("ÄRZTE"), T("ärzte"), T("ARZTE"), T("Arzte"), T("ÉCLAIR"), T("eclair"), T("zinc")}},
        {"numbers",
         {Value::of_int(1), N("1"), N("0.9999"), Value::of_int(-3), Value(), N("100000"), N("120000000")}},
        {"days",
         {Value::of_date(QDate(2027, 3, 31)), Value::of_date(QDate(2026, 4, 1)), Value(),
          Value::of_date(QDate(2026, 4, 1))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows;
        for (const Value& v : c.values) rows.push_back({v});
        const std::vector<std::int32_t> ranks = rows.ranks(0);
        ASSERT_EQ(ranks.size(), c.values.size());
        for (size_t a = 0; a < c.values.size(); ++a)
            for (size_t b = 0; b < c.values.size(); ++b) {
                const int want = Value::compare(c.values[a], c.values[b]);
                const int got = ranks[a] < ranks[b] ? -1 : (ranks[a] > ranks[b] ? 1 : 0);
                EXPECT_EQ(got, want) << a << " against " << b;
                EXPECT_EQ(rows.same(a, b, 0), want == 0) << a << " against " << b;
            }
    }
    // More different texts than a column looks up again: a later copy of
    // an early text is kept apart but ranks with it and is the same value.
    Rows many;
    for (int i = 0; i < 70000; ++i) many.push_back({Value::of_text(QString("BATCH %1").arg(i, 6, 10, QChar('0')))});
    many.push_back({Value::of_text("batch 069999")});
    many.push_back({Value::of_text("BATCH 069999")});
    // Texts new at nearly every look are no longer looked for: a copy of
    // one of the first is kept apart too, and is still the same value.
    many.push_back({Value::of_text("BATCH 000005")});
    const std::vector<std::int32_t> r = many.ranks(0);
    EXPECT_EQ(r[70002], r[5]);
    EXPECT_TRUE(many.same(70002, 5, 0));
    EXPECT_FALSE(many.same(70002, 6, 0));
    EXPECT_EQ(r[70001], r[69999]);
    EXPECT_TRUE(many.same(70001, 69999, 0));
    EXPECT_FALSE(many.same(70000, 69999, 0));
    EXPECT_FALSE(many.same(70001, 1, 0));
    EXPECT_GT(r[70000], r[69999]);  // capitals first where the letters are alike
    EXPECT_GT(r[69999], r[69998]);
    EXPECT_LT(r[0], r[1]);
}
