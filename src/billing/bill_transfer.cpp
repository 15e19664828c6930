/*
 * Turns the lines of a sale bill into stock rows of another data file, with one transaction on
 * each database. claim_bill locks and marks the source lines, then carry_line writes a batch for
 * each one, after carry_product has put its product and manufacturer in place. The target commits
 * before the source, and a row in received_transfers, written with the stock, tells a repeated run
 * that the goods have already arrived. Refusals and database errors during the transfer end in
 * transfer_bill_stock, which rolls back what is still open and returns the text to show.
 */
#include "bill_transfer.h"

#include "core/program_log.h"
#include "startup/data_file_login.h"

#include <vector>

namespace tarvo::billing {

namespace {

const QString title_not_found = "TARVO : DATA NOT FOUND.";
const QString title_transfer_failure = "TARVO : FAILURE TO TRANSFER DATA.";

// A refusal with the text and title to show; the transactions roll back.
struct Refusal {
    // Thrown as a type of its own, so that a refusal reaches the user in its own words and is not
    // logged as a database error.
    QString text;
    QString title;
};

struct ClaimedLine {
    long code = 0;
    long invt_ref = 0;
    QVariant inv_date;
    QVariant sqty;
    QVariant batch;
};

// The source batch columns the new row takes as they stand.
const char* const batch_columns[] = {"mcode", "exp_dt", "rate", "mrp", "mrp_in", "p_tax", "tax_rate",
                                     "supcode", "pur_bill_no", "pur_bill_dt", "vno"};

void rollback_quietly(Db& db)
{
    // Either connection may have nothing open: a refusal in claim_bill comes before the target's
    // begin, and a failed source commit comes after the target's commit.
    if (db.in_transaction())
        db.rollback();  // ignores its own errors
}

// Takes every line of the bill for this transfer, held until this file's
// commit: a second workstation waits on the lines, then finds them taken.
std::vector<ClaimedLine> claim_bill(Db& conn, const SaleBillMember& m, long bill_no)
{
    // The column name cannot be a bound value, so it is quoted into the text. The fixed order
    // makes two transfers of one bill take the row locks in the same sequence.
    Recordset rs = conn.open_query(QString("select code, invt_ref, inv_date, sqty, batch, coalesce(transfer, 0) as "
                                           "transfer, coalesce(modify, 0) as modify from bills where %1 = ? and "
                                           "op = ? order by code for update")
                                       .arg(quote_identifier(m.bill_no_column)),
                                   {qlonglong(bill_no), m.op});
    std::vector<ClaimedLine> lines;
    bool transferred = false;
    bool held = false;
    for (; !rs.eof(); rs.move_next()) {
        // The flags gather over all the lines before anything is decided: one marked line refuses
        // the whole bill.
        transferred = transferred || rs.value("transfer").toInt() != 0;
        held = held || rs.value("modify").toInt() != 0;
        lines.push_back({rs.value("code").toLongLong(), rs.value("invt_ref").toLongLong(), rs.value("inv_date"),
                         rs.value("sqty"), rs.value("batch")});
    }
    if (lines.empty())
        throw Refusal{"BILL  NOT FOUND.", title_not_found};
    if (transferred)
        throw Refusal{"BILL ALREADY TRANSFERED. SECOND TRANSFER NOT PERMITTED.", title_not_found};
    if (held)
        throw Refusal{"NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.", title_not_found};
    // Other sessions do not see the mark until the source commit, and a rollback takes it off
    // again.
    conn.run_sql(QString("update bills set transfer = 1 where %1 = ? and op = ?").arg(quote_identifier(m.bill_no_column)),
                 {qlonglong(bill_no), m.op});
    return lines;
}

// The product of `mcode` and its manufacturer, made in the target or
// refreshed there from this file.
void carry_product(Db& conn, Db& other, const QVariant& mcode)
{
    const Refusal no_medicine{"UNABLE TO TRANSFER MEDICINE DETAILS. UNKNOWN REASON. TRY AGAIN.", title_transfer_failure};
    const Refusal no_maker{"UNABLE TO TRANSFER MANUFACTURERS DETAILS. UNKNOWN REASON. TRY AGAIN.",
                           title_transfer_failure};
    Recordset product = conn.open_query("select mcode, mname, man, packing from medicines where mcode = ?", {mcode});
    if (product.eof())
        throw no_medicine;
    const QVariant man = product.value("man");
    const bool known = other.scalar("select count(*) from medicines where mcode = ?", {mcode}).toInt() > 0;
    const bool maker_known = other.scalar("select count(*) from manufactures where man_code = ?", {man}).toInt() > 0;
    // A manufacturer already in the target is refreshed only along with a known product: a new
    // product of a known maker leaves the maker row alone. A missing maker is inserted in either
    // case, before the product row that names it.
    if (known || !maker_known) {
        Recordset maker = conn.open_query("select man_code, man_name, shortname from manufactures where man_code = ?",
                                          {man});
        if (maker.eof())
            throw no_maker;
        if (maker_known)
            other.run_sql("update manufactures set man_name = ?, shortname = ? where man_code = ?",
                          {maker.value("man_name"), maker.value("shortname"), man});
        else
            other.run_sql("insert into manufactures (man_code, man_name, shortname) values (?, ?, ?)",
                          {man, maker.value("man_name"), maker.value("shortname")});
    }
    if (known)
        other.run_sql("update medicines set mname = ?, man = ?, packing = ? where mcode = ?",
                      {product.value("mname"), man, product.value("packing"), mcode});
    else
        other.run_sql("insert into medicines (mcode, mname, man, packing) values (?, ?, ?, ?)",
                      {mcode, product.value("mname"), man, product.value("packing")});
}

// One opening-stock row in the target for a bill line.
void carry_line(Db& conn, Db& other, const SaleBillMember& m, const ClaimedLine& line, int user_id)
{
    QStringList columns;
    for (const char* c : batch_columns)
        columns << c;
    // One list builds both this select and the insert below, which keeps names and values in step;
    // l_cost is read apart because it goes into p_rate.
    Recordset batch = conn.open_query(
        QString("select %1, l_cost from inventory where code = ?").arg(columns.join(", ")), {qlonglong(line.invt_ref)});
    if (batch.eof())
        throw Refusal{"DATA CAN NOT BE TRANSFERED DUE TO UNKNOWN REASONS.", "TARVO : DATA ACCESS FAILURE"};
    // Draws the step's worth of numbers from the target's sequence and uses the lowest: with a
    // step of 5 and a sequence that last gave 100 and counts by one, 101 to 105 are drawn and the
    // code is 101. A step of 0 draws one number. A rollback does not give the numbers back, so
    // gaps are normal.
    const qlonglong code =
        other
            .scalar("select min(k) from (select nextval('public.inventory_code_seq') as k "
                    "from generate_series(1, greatest(?::int, 1))) s",
                    {m.transfer.inv_code_step})
            .toLongLong();
    const QVariant mcode = batch.value("mcode");
    carry_product(conn, other, mcode);
    const QVariant packing = conn.scalar("select packing from medicines where mcode = ?", {mcode});

    QVariantList values;
    for (const char* c : batch_columns)
        values << batch.value(c);
    // The order follows the fixed column names in the insert. Batch text and quantity come from
    // the bill line, not from the source's stock row, and the quantity fills both p_sqty and
    // a_sqty.
    values << qlonglong(code) << line.batch << line.sqty << line.sqty << packing << batch.value("l_cost")
           << line.inv_date << user_id;
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << "?";
    other.run_sql(QString("insert into inventory (%1, code, batch, p_sqty, a_sqty, packing, p_rate, vdate, userid, "
                          "op) values (%2, 1)")
                      .arg(columns.join(", "), marks.join(", ")),
                  values);
}

}  // namespace

TransferResult open_transfer_target(const ServerAccess& access, const QString& target, const QString& user_name,
                                    const QString& password, Db& out)
{
    try {
        switch (open_data_file_as_user(access, target, user_name, password, false, out)) {
        case DataFileLogin::ok:
            return {true, {}, {}, 0};
        case DataFileLogin::no_user:
            return {false, "INVALID USER NAME", "TARVO : INVALID DATA", 0};
        case DataFileLogin::refused:
            return {false, "INVALID PASSWORD", "TARVO : INVALID DATA", 0};
        }
    } catch (const DbError& e) {
        log_passed_over("logging on for a transfer", e);
    }
    return {false, "TRANFER FAILURE. TYR AGAIN.", "TARVO : FALILURE TO TRANSFER DATA.", 0};
}

QString transfer_question(const QString& target)
{
    return "THIS OPERTAION IS IRREVERSIBLE. BE SURE, YOU WANT TO TRANSFER STOCKS TO " + target + " ?";
}

TransferResult transfer_bill_stock(Db& conn, Db& other_conn, const SaleBillMember& m, long bill_no, int user_id,
                                   const TransferHooks& hooks)
{
    TransferResult out;
    try {
        // Part of the key in received_transfers, so a source database renamed between two runs
        // would not be recognised.
        const QString source = conn.scalar("select current_database()::text").toString();
        conn.begin();
        const std::vector<ClaimedLine> lines = claim_bill(conn, m, bill_no);
        other_conn.begin();
        // The target's record of the bill: present when an earlier transfer
        // committed there but not here; the bill is then only marked.
        const bool received = other_conn
                                  .scalar("select count(*) from received_transfers where source_file = ? and op = ? "
                                          "and bill_no = ?",
                                          {source, m.op, qlonglong(bill_no)})
                                  .toInt() > 0;
        if (!received) {
            for (const ClaimedLine& line : lines)
                carry_line(conn, other_conn, m, line, user_id);
            // Written in the same transaction as the stock rows: both arrive or neither does.
            other_conn.run_sql("insert into received_transfers (source_file, op, bill_no) values (?, ?, ?)",
                               {source, m.op, qlonglong(bill_no)});
            out.rows = int(lines.size());
        }
        // Must come before the source commit: the other way round, a failure between the two would
        // leave a bill marked as transferred with no stock in the target, and claim_bill would
        // refuse every retry.
        other_conn.commit();
        if (hooks.after_target_commit)
            hooks.after_target_commit();
        conn.commit();
        out.ok = true;
        out.text = "STOCK TRANSFERED SUCCESSFULLY.";
        out.title = " TARVO : OPERATON COPMLETED.";
    } catch (const Refusal& r) {
        rollback_quietly(other_conn);
        rollback_quietly(conn);
        out = {false, r.text, r.title, 0};
    } catch (const DbError& passed) {
        // The user gets a general text and the error goes to the log. A failed source commit lands
        // here too, with the stock already in the target; another attempt then completes the
        // marking.
        log_passed_over("a bill transfer", passed);
        rollback_quietly(other_conn);
        rollback_quietly(conn);
        out = {false, "TRANFER FAILURE. TYR AGAIN.", "TARVO : FALILURE TO TRANSFER DATA.", 0};
    }
    return out;
}

}  // namespace tarvo::billing
