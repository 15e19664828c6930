// The VAT table is the one place a class's rate is spelled: a rate changed
// there reaches the VAT registers' captions, every bill template's class
// captions and the purchase screen's class summary.
#include "account_reports/vat_registers.h"
#include "core/credit_postings.h"
#include "core/vat_classes.h"
#include "report/formula.h"
#include "stock_in/class_totals.h"
#include "support/source_dir.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace tarvo {
namespace {

// A record of one field, which the captions read: the firm's `package1`
// for the class captions, a register's `main_grp` for the registers'.
class OneField : public report::EvalContext {
public:
    OneField(QString key, int value) : key_(std::move(key)), value_(value) {}
    report::Value field(const report::Node& f) override
    {
        return f.field_key() == key_ ? report::Value::of_int(value_) : report::Value();
    }
    report::NodePtr formula(const QString&) override { return nullptr; }
    report::Value aggregate(const QString&, const report::NodePtr&, const QString&) override
    {
        return report::Value();
    }
    report::Value special(const QString&) override { return report::Value(); }

private:
    QString key_;
    int value_;
};

class FirmRecord : public OneField {
public:
    explicit FirmRecord(int package1) : OneField("super.package1", package1) {}
};

std::vector<VatClassRow> table_with_new_rates()
{
    std::vector<VatClassRow> rows = vat_classes();
    for (VatClassRow& r : rows) {
        if (r.vat_class == VatClass::low)
            r.regime_rates = {Money::whole(3), Money::whole(6), Money::whole(6)};
        if (r.vat_class == VatClass::high)
            r.regime_rates = {Money::whole(11), Money::from_units(135000), Money::whole(15)};
    }
    return rows;
}

// The registers' six captions as each register (main_grp 1 purchases, 2
// purchase returns, 3 sales, 4 sales returns) prints them under a regime.
struct RegisterCaptions {
    int regime;
    int main_grp;
    const char* sal_4;
    const char* vat_4;
    const char* sal_12;
    const char* vat_12;
    const char* pur_is;
    const char* cst;
};

TEST(VatTable, ARateChangedInTheTableReachesEveryCaption)
{
    const VatTableReplaced table(table_with_new_rates());

    // Every register's captions under each regime; the interstate rate is
    // no class.
    const RegisterCaptions registers[] = {
        {0, 1, "Goods 3%", "VAT 3%", "Goods 11%", "VAT 11%", "Inter-State", "CST"},
        {0, 2, "Goods 3%", "VAT 3%", "Goods 11%", "VAT 11%", "Inter-State", "CST"},
        {0, 3, "Goods 3%", "VAT 3%", "Goods 11%", "VAT 11%", "Inter-State", "CST"},
        {0, 4, "Goods 3%", "VAT 3%", "Goods 11%", "VAT 11%", "Inter-State", "CST"},
        {1, 1, "Pur 6%", "I.VAT 6", "Pur 13.5%", "I.VAT 13.5", "Pur 4%", "I.VAT 4"},
        {1, 2, "Pur R 6%", "I.VAT 6R", "Pur R 13.5%", "I.VAT 13.5R", "Pur R 4%", "I.VAT 4R"},
        {1, 3, "Sale 6%", "O.VAT 6", "Sale 13.5%", "O.VAT 13.5", "Sale 4%", "O.VAT 4"},
        {1, 4, "Sale R 6%", "O.VAT 6R", "Sale R 13.5%", "O.VAT 13.5R", "Sale R 4%", "O.VAT 4R"},
        {2, 1, "Pur 6%", "I.VAT 6", "Pur 15%", "I.VAT 15", "Pur 4%", "I.VAT 4"},
        {2, 2, "Pur R 6%", "I.VAT 6R", "Pur R 15%", "I.VAT 15R", "Pur R 4%", "I.VAT 4R"},
        {2, 3, "Sale 6%", "O.VAT 6", "Sale 15%", "O.VAT 15", "Sale 4%", "O.VAT 4"},
        {2, 4, "Sale R 6%", "O.VAT 6R", "Sale R 15%", "O.VAT 15R", "Sale R 4%", "O.VAT 4R"},
    };
    for (const RegisterCaptions& c : registers) {
        std::map<QString, QString> shown;
        for (const auto& [name, text] : account_reports::vat_caption_formulas(c.regime)) {
            OneField record("sal_reg.main_grp", c.main_grp);
            shown[name] = report::evaluate(report::parse_formula(text), record).as_text();
        }
        const std::map<QString, QString> wanted{{"sal_4", c.sal_4},   {"vat_4", c.vat_4},   {"sal_12", c.sal_12},
                                                {"vat_12", c.vat_12}, {"pur_is", c.pur_is}, {"cst", c.cst}};
        EXPECT_EQ(shown, wanted) << "regime " << c.regime << ", register " << c.main_grp;
    }

    // Each register template has the six captions the program sets.
    const QDir registers_dir(test::source_dir() + "/reports/acc_rpts");
    const QStringList register_templates = registers_dir.entryList({"*reg_*.rpt"}, QDir::Files);
    EXPECT_EQ(register_templates.size(), 16);
    for (const QString& name : register_templates) {
        QFile file(registers_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto& [formula, caption] : account_reports::vat_caption_formulas(0))
            EXPECT_TRUE(text.contains(QRegularExpression("^formula " + formula + " =", QRegularExpression::MultilineOption)))
                << name.toStdString() << " " << formula.toStdString();
    }

    // The accounts' names under regimes 1 and 2.
    std::map<int, std::pair<QString, QString>> names;
    for (const RegimeAccountName& a : regime_account_names())
        names[a.code] = {regime_name(a, 1), regime_name(a, 2)};
    EXPECT_EQ(names[act_sales_low], std::make_pair(QString("VAT SALES 6%"), QString("VAT SALES 6%")));
    EXPECT_EQ(names[act_purchase_high], std::make_pair(QString("PURCHASES 13.5%"), QString("Purcases 15%")));
    EXPECT_EQ(names[act_purchase_cst], std::make_pair(QString("I/P VAT 4 %"), QString()));
    EXPECT_TRUE(regime_name(regime_account_names().front(), 0).isNull()) << "the delivered name stands";

    // The stock's VAT conversion takes the rates of regimes 0 and 1.
    EXPECT_EQ(vat_conversion_rates_sql(), "{3.00,6.00,11.00,13.50}");

    // Every template's class captions, for each regime's firm.
    const QDir invoices(test::source_dir() + "/reports/invoices");
    const QRegularExpression caption(R"(^formula\s+(low_class|high_class)\s*=\s*(.*)$)");
    int seen = 0;
    for (const QString& name : invoices.entryList({"*.rpt"}, QDir::Files)) {
        QFile file(invoices.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            const QRegularExpressionMatch m = caption.match(line.trimmed());
            if (!m.hasMatch())
                continue;
            ++seen;
            const bool low = m.captured(1) == "low_class";
            const report::NodePtr f = report::parse_formula(m.captured(2));
            const std::pair<int, const char*> firms[] = {
                {2, low ? "3%" : "11%"}, {22, low ? "6%" : "13.5%"}, {222, low ? "6%" : "15%"}};
            for (const auto& [package1, rate] : firms) {
                FirmRecord firm(package1);
                const QString shown = report::evaluate(f, firm).as_text();
                EXPECT_TRUE(shown.endsWith(rate) && !shown.endsWith("." + QString(rate)))
                    << name.toStdString() << " " << m.captured(1).toStdString() << " for " << package1 << ": "
                    << shown.toStdString();
            }
        }
    }
    EXPECT_GE(seen, 2 * 12) << "the bill, note and purchase templates";

    // The purchase screen's class summary.
    EXPECT_EQ(stock_in::class_captions(1).value(0), "6%");
    EXPECT_EQ(stock_in::class_captions(2).value(1), "15%");
    EXPECT_EQ(delivered_rate_caption(VatClass::low), "3.0");
}

class VatRateChanged : public tarvo::test::DataFileTest {
protected:
    VatRateChanged()
    {
        db().run_sql("insert into manufactures (man_code, man_name) values (1, 'ALPHA LABS')");
        db().run_sql("insert into medicines (mcode, mname, packing, man) values (1, 'P', 10, 1), (2, 'Q', 10, 1)");
        db().run_sql("insert into inventory (code, op, vdate, mcode, batch, exp_dt, p_sqty, p_fqty, packing, "
                     "modify) values (1, 3, ?, 1, 'B1', ?, 10, 0, 10, 0), (2, 3, ?, 2, 'B2', ?, 10, 0, 10, 0)",
                     {QDate(2026, 3, 1), QDate(2027, 3, 1), QDate(2026, 3, 1), QDate(2027, 3, 1)});
        const char* line =
            "insert into bills (code, op, credit_no, vno, inv_date, mcode, batch, invt_ref, sqty, rate, tax_rate, "
            "sale4_amt, vat4_amt, sale12_amt, vat12_amt, row_amt, cuscode, modify) "
            "values (?, 3, 1, 50, ?, ?, ?, ?, 1, 100, ?, ?, ?, ?, ?, ?, '150', 0)";
        db().run_sql(line, {1, QDate(2026, 3, 5), 1, "B1", 1, "14", "0", "0", "100", "14", "114"});
        db().run_sql(line, {2, QDate(2026, 3, 5), 2, "B2", 2, "5", "100", "5", "0", "0", "105"});
    }

    // What the bill posts: the customer's debit and the high class's rows.
    std::pair<QString, QString> posted()
    {
        const QVariantMap r =
            db().rows(credit_postings_with("b.vno = 50") +
                      "select coalesce(sum(amount), 0)::text as owed, "
                      "coalesce(sum(amount) filter (where c = 2), 0)::text as high from credit_postings")
                .front();
        return {Money::from_variant(r["owed"]).fmt2(), Money::from_variant(r["high"]).fmt2()};
    }

    static std::vector<VatClassRow> high_rate_changed(bool keep_earlier)
    {
        std::vector<VatClassRow> rows = vat_classes();
        for (VatClassRow& r : rows)
            if (r.vat_class == VatClass::high) {
                if (keep_earlier)
                    r.earlier_rates.push_back(r.regime_rates[2]);
                r.regime_rates[2] = Money::from_units(145000);
            }
        return rows;
    }
};

// A rate changed from a day on (14 % to 14.5 % under the newest regime)
// takes its regime's place in the class's row and leaves the old rate
// among the class's earlier rates: a credit bill stored at 14 % still posts
// its whole amount, its 14 % line to the high class's accounts. Were the
// old rate dropped from the row, the line would be of no class and post
// nothing, the customer owing half the bill.
TEST_F(VatRateChanged, ALineStoredAtTheEarlierRateKeepsItsClass)
{
    EXPECT_EQ(posted(), (std::pair<QString, QString>{"219.00", "114.00"}));
    {
        const VatTableReplaced table(high_rate_changed(true));
        EXPECT_EQ(vat_class_of(Money::whole(14)), VatClass::high);
        EXPECT_EQ(vat_class_of(Money::from_units(145000)), VatClass::high);
        EXPECT_EQ(regime_rate(VatClass::high, 2), Money::from_units(145000)) << "new lines are priced at 14.5";
        EXPECT_EQ(rate_caption(VatClass::high, 2), "14.5");
        EXPECT_EQ(posted(), (std::pair<QString, QString>{"219.00", "114.00"}));
    }
    const VatTableReplaced dropped(high_rate_changed(false));
    EXPECT_EQ(vat_class_of(Money::whole(14)), VatClass::none);
    EXPECT_EQ(posted(), (std::pair<QString, QString>{"105.00", "0.00"})) << "what keeping the old rate prevents";
}

}  // namespace
}  // namespace tarvo
