// "VAT Reports ( Inv )" (`sales_acct`): registers of the sale bills, the
// supplier debit notes and the customer returns of a period, bill by bill
// or day by day, read by the templates of `sal_rpts` straight from `bills`
// and `inventory` through a selection; nothing is filled. Each document's
// VAT of a class is rounded once, as its print and the books take it, and
// Goods is the Amount less that VAT (docs/reports.md).
#pragma once

#include "books.h"

namespace tarvo::account_reports {

// `Combo_sal`'s items: five, or four without "Counter sales" while counter
// sales are hidden (the accounted-only view, the main window's "Reset Menu").
QStringList vat_invoice_kinds(bool counter_hidden);
bool counter_sales_hidden(const SharedState& state);

struct VatInvoiceRequest {
    int kind = -1;  // Combo_sal's index
    QString from_text, to_text;
    bool billwise = true;  // "Billwise", else "Daywise"
    Display display = Display::screen;
};

struct VatInvoicePlan {
    std::optional<Refusal> refusal;
    QString title;  // hd1 as shown, without its quotes
    ReportRun run;
};

inline const QString invalid_sale_type_text = "INVALID SALE TYPE";
inline const QString invalid_selection_title = "TARVO : INVALID SELECTION";

// Empties the report state, checks the kind and plans the print: the
// template, hd1 and the selection with the view's addition.
VatInvoicePlan plan_vat_invoice_report(SharedState& state, const VatInvoiceRequest& r);

// Runs a plan with the preview's group tree off, on again afterwards.
ReportResult print_vat_invoice_report(SharedState& state, const VatInvoicePlan& plan);

}  // namespace tarvo::account_reports
