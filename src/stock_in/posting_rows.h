// The day-book row a posting box of the purchase's panels stands for,
// written the same way by every document that posts such boxes (the
// purchase and its returns, the VAT debit note): changed in place by the
// code the box keeps, added when it has none (or its row is gone), deleted
// when the box no longer holds a figure to post. What the box decides is
// its own (type, sides, amount, MRP total, the supplier and note number of
// a return); the document adds its own columns.
#pragma once

#include "accounts_panel.h"
#include "core/db.h"

#include <QStringList>
#include <QVariantList>
#include <functional>

namespace tarvo::stock_in {

// Columns and their bound values, for an insert or an update.
struct ColumnValues {
    QStringList columns;
    QVariantList values;
    void add(const QString& c, const QVariant& v)
    {
        columns << c;
        values << v;
    }
    QString insert_into(const QString& table) const;
    QString update_set() const;
};

// The columns a document writes on each of its rows besides the box's own.
using DocumentColumns = std::function<void(const PostingBox&, ColumnValues&)>;

// Writes (or deletes) the row of box `b` of voucher `vno` for `supplier`.
// A negative figure where the box posts none, or an addition or deduction
// without its account, stops the document's transaction (DbError).
void write_posting_row(Db& d, const PostingBox& b, const PanelFigures& f, long supplier, long vno,
                       const DocumentColumns& document_columns);

}  // namespace tarvo::stock_in
