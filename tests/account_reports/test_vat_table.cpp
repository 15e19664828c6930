// The VAT table is the one place a class's rate is spelled: a rate changed
// there reaches the VAT registers' captions, every bill template's class
// captions and the purchase screen's class summary.
#include "account_reports/vat_registers.h"
#include "core/vat_classes.h"
#include "report/formula.h"
#include "stock_in/class_totals.h"
#include "support/source_dir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace tarvo {
namespace {

// A record with the firm's `package1` alone, which the class captions read.
class FirmRecord : public report::EvalContext {
public:
    explicit FirmRecord(int package1) : package1_(package1) {}
    report::Value field(const report::Node& f) override
    {
        return f.field_key() == "super.package1" ? report::Value::of_int(package1_) : report::Value();
    }
    report::NodePtr formula(const QString&) override { return nullptr; }
    report::Value aggregate(const QString&, const report::NodePtr&, const QString&) override
    {
        return report::Value();
    }
    report::Value special(const QString&) override { return report::Value(); }

private:
    int package1_;
};

std::vector<VatClassRow> table_with_new_rates()
{
    std::vector<VatClassRow> rows = vat_classes();
    for (VatClassRow& r : rows) {
        if (r.vat_class == VatClass::low)
            r.regime_rates = {Money::whole(3), Money::whole(6), Money::whole(6)};
        if (r.vat_class == VatClass::high)
            r.regime_rates = {Money::from_units(125000), Money::from_units(135000), Money::whole(15)};
    }
    return rows;
}

TEST(VatTable, ARateChangedInTheTableReachesEveryCaption)
{
    const VatTableReplaced table(table_with_new_rates());

    // The registers' captions under regimes 1 and 2.
    std::map<QString, QString> r1, r2;
    for (const auto& [name, text] : account_reports::vat_caption_formulas(1)) r1[name] = text;
    for (const auto& [name, text] : account_reports::vat_caption_formulas(2)) r2[name] = text;
    EXPECT_TRUE(r1["sal_4"].contains("'Sale 6%'")) << r1["sal_4"].toStdString();
    EXPECT_TRUE(r1["vat_4"].contains("'O.VAT 6R'")) << r1["vat_4"].toStdString();
    EXPECT_TRUE(r2["sal_12"].contains("'Pur R 15%'")) << r2["sal_12"].toStdString();
    EXPECT_TRUE(r2["pur_is"].contains("'Pur 4%'")) << "the interstate rate is no class";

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
                {2, low ? "3%" : "12.5%"}, {22, low ? "6%" : "13.5%"}, {222, low ? "6%" : "15%"}};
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

}  // namespace
}  // namespace tarvo
