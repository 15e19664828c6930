#include "firm.h"

#include "manufacturers.h"

#include "core/lock_holders.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tarvo::masters {

QString firm_text::error_on_open()
{
    return "ERROR IN DATABASE. CONTACT KALMIR ON " + text::support_telephone;
}

const std::vector<FirmField>& firm_fields()
{
    // Several help texts name another limit than the box takes; the box governs.
    static const std::vector<FirmField> fields = {
        {"Text1", "Firm Name *", "co_name", 50,
         "Type firm name which will be used in all reports, Billing Etc. Max Len - 50"},
        {"Text2", "T. I. N.", "kst", 11, "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10."},
        {"Text3", "C. S. T.", "cst", 15, "Type Central Sales Tax No. ( C.S.T. NO.) of firm. Max Len - 15"},
        {"Text6", "Address", "addr1", 75, "Type address line 1 of firm. Max len - 75"},
        {"Text5", "Address", "addr2", 75, "Type address line 2 of firm. Max len - 75"},
        {"Text7", "City", "city", 30, "Type city of firm. Max len - 30"},
        {"Text8", " Pin", "pin", 8, "Type PIN code of firm. Max len - 8"},
        {"Text9", "Phone", "phone", 50, "Type phone no's of firm. Max len - 50"},
        {"Text10", " Fax", "fax", 15, "Type fax no. of firm. Max len - 20."},
        {"Text4", "E - Mail", "e_mail", 30, "Type e - mail address of firm. Max len - 50"},
        {"Text11", "Drug License No 1", "lis1", 50, " Type your drug licence no 1. Max Len - 50."},
        {"Text12", "Drug License No 2", "lis2", 150, "Type drug licence no 2. Max len - 50"},
        {"Text13", "Jurisdiction", "jurisdiction", 50, "Type Jurisdiction. Max len - 50"},
        {"Text14", "Wishes", "wish", 150, "Type wihses (If Any) to be printed in Bills. Max len - 150 "},
    };
    return fields;
}

std::optional<FirmParticulars> read_firm(Db& db)
{
    QStringList columns;
    for (const FirmField& f : firm_fields()) columns << f.column;
    const auto rows = db.rows("select " + columns.join(", ") + " from super limit 1");
    if (rows.empty())
        return std::nullopt;
    FirmParticulars out;
    for (const FirmField& f : firm_fields()) out.insert(f.column, rows[0].value(f.column).toString());
    return out;
}

std::optional<Refusal> check_firm(const FirmParticulars& typed)
{
    if (typed.value("co_name").isEmpty())
        return Refusal{text::invalid_data, text::title_invalid_data, 64, "co_name", false};
    return std::nullopt;
}

FirmSave save_firm(Db& db, const FirmParticulars& typed)
{
    // The firm's row is written by the data file's owner, for a user
    // allowed the firm screen's menu: the names of the particulars are the
    // function's own, the values travel as one bound object.
    QJsonObject firm;
    for (const FirmField& f : firm_fields()) {
        const QString t = typed.value(f.column).trimmed();
        firm.insert(f.column, t.isEmpty() && f.column != "co_name" ? QStringLiteral("-") : t);
    }
    const QString values = QString::fromUtf8(QJsonDocument(firm).toJson(QJsonDocument::Compact));
    FirmSave out;
    bool found = true;
    // The firm's row locked elsewhere past the lock timeout: the failure
    // names who holds it.
    out.tx = run_in_turn(db, retry_limit_master_save, {QStringLiteral("super")}, [&](Db& tx) {
        found = tx.scalar("select public.tarvo_save_firm(?::jsonb)", {values}).toBool();
    });
    out.kind = !out.tx.ok ? FirmSave::failed : found ? FirmSave::saved : FirmSave::no_row;
    return out;
}

}  // namespace tarvo::masters
