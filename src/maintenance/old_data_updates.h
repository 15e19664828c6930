// The service tools that take updates from an older data file, each SQL
// over the staging tables `old_<table>` (old_data_file.h) in one
// transaction: the reference stock rows, the contra and payment vouchers,
// the racks, the customers of credit bills, the accounting mark of stock
// rows, the suppliers' manufacturers; and the procedures no button runs,
// the payment-voucher import and the monthly sales history rebuild.
#pragma once

#include "kept_figures.h"
#include "old_data_file.h"

namespace tarvo {

// ---- What each tool reads of the older file ----
const OldFileNeeds& reference_rows_needs();
const OldFileNeeds& voucher_import_needs();
const OldFileNeeds& rack_needs();
const OldFileNeeds& credit_customer_needs();
const OldFileNeeds& accounted_stock_needs();
const OldFileNeeds& defined_supplier_needs();
const OldFileNeeds& payment_import_needs();
const OldFileNeeds& old_history_needs();

// "Fill Old Inventory For Ref": per product of the data file, a reference
// stock row (code the old bar code negated, no quantity) from its latest
// old purchase with a supplier; a code already there is passed over.
struct ReferenceRows {
    long long products = 0;  // the data file's products
    Changes changes;
};
ReferenceRows fill_reference_rows(Db& db);

// "Update CE from old datafile" and "Update PV from old datafile": one
// engine, a member per voucher type.
struct VoucherImport {
    QString v_type;        // "CE", "PV": the old and the new voucher type
    bool settles = false;  // a line with `adj1` writes its settlement row
};
const VoucherImport& contra_import();
const VoucherImport& payment_import();
// Each old voucher not imported before (its number recorded in `old_vno`)
// takes the next voucher number as every voucher does, its lines numbered
// from 1.
Changes import_old_vouchers(Db& db, const VoucherImport& member);

// "Update Rack Id": the racks made anew from the old products' rack names
// (0 "DEFAULT", then 1, 2, … by name) and each product given its rack.
Changes update_rack_ids(Db& db);

// "Cus Code From Credit Bills": each old credit bill's customer code
// (shifted) on the credit bill of its number.
Changes customers_from_credit_bills(Db& db);

// The un-accounting correction: the stock row of each old bar code is
// accounted exactly when the old row's `ex_long` is 1.
Changes correct_accounted_stock(Db& db);

// "Fill Defined Supplier": the supplier-manufacturer links made anew from
// the old manufacturers' three supplier slots (old code + 60), each pair once.
Changes fill_defined_suppliers(Db& db);

// `import_payment_vouchers`: every old payment line not imported before
// becomes a voucher of its own, numbered from the highest stock-in or bill
// voucher number + 1 but not below `sequences.vno`, which then goes past
// the last; a line settling an earlier voucher gets its bill row.
Changes import_payment_vouchers(Db& db);
// The same, reading the older file at `path` first.
Changes import_payment_vouchers(Db& db, OldFileReader& reader, const QString& path);

// The monthly sales history: which months, and from which data file.
struct HistoryMonth {
    int month = 0;  // 1 to 12; every year's same month counts
    int key = 0;    // the `month_year` written
};
enum class HistorySource { this_data_file, older_data_file };
struct HistoryRebuild {
    QList<HistoryMonth> months;
    HistorySource source = HistorySource::this_data_file;
};
// April 2007 to March 2008 from this data file; March 2009 from the older one.
HistoryRebuild history_2007_08();
HistoryRebuild history_march_2009();
// `avg_sale` emptied, then per product and month the units taken in (the
// older file: every product of this data file's stock, also at 0).
Changes rebuild_purchase_history(Db& db, const HistoryRebuild& what);
// Per product and month its units sold (sale bills), on its row, which is
// made when the month has none.
Changes update_sales_history(Db& db, const HistoryRebuild& what);

// The four procedures under their own names; the March 2009 pair reads the
// older file at `path`.
Changes rebuild_purchase_history_2007_08(Db& db);
Changes update_sales_history_2007_08(Db& db);
Changes rebuild_purchase_history_march_2009(Db& db, OldFileReader& reader, const QString& path);
Changes update_sales_history_march_2009(Db& db, OldFileReader& reader, const QString& path);

}  // namespace tarvo
