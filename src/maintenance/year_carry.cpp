/*
 * Finds the data file of the year before and carries its closing balances and open bills into the
 * current one. Both carries first read everything they need from the previous year in one
 * snapshot, and only then open a transaction on the current file, which is rolled back on failure.
 * The previous year is read and not written. Balances are signed, with debits positive and credits
 * negative, and the year's result depends on that sign.
 */
#include "year_carry.h"

#include "core/stock_figures.h"

#include "startup/datafile_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvo {

namespace {

const char* const cleared_groups =
    "(select code from ledger_grps where upper(p_type) = 'EXPENSE' or upper(p_type) = 'INCOME')";

// Reads the previous year in one snapshot: the caller's, or one of its own.
template <class Read>
auto read_in_snapshot(Db& previous, Read read)
{
    // A transaction the caller already has open is used as it is and left open, on failure too;
    // only a snapshot begun here is ended here. The read must return finished values, since a
    // recordset still open would outlive its transaction.
    const bool own_snapshot = !previous.in_transaction();
    if (own_snapshot)
        begin_snapshot(previous);
    try {
        auto result = read();
        if (own_snapshot)
            previous.rollback();
        return result;
    } catch (...) {
        if (own_snapshot)
            previous.rollback();
        throw;
    }
}

}  // namespace

QStringList candidate_data_files(const QStringList& datafile_list, Db& catalog)
{
    QStringList out;
    for (const QString& name : datafile_list) {
        if (name.isEmpty())
            break;  // an empty entry ends the start form's list
        out << name;
    }
    return out.isEmpty() ? catalog_candidates(catalog) : out;
}

QString made_from(Db& db)
{
    // Read through the row as a whole: a data file older than the column
    // has no such key.
    const QString name = db.scalar("select to_jsonb(s) ->> 'made_from' from super s limit 1").toString().trimmed();
    // A single dash stands for no source, and gives the same empty name as a null or a missing
    // row.
    return name == "-" ? QString() : name;
}

PreviousYear previous_year_file(const ServerAccess& access, const QStringList& candidates,
                                const QDate& fin_yr_start, const QString& current, const QString& source)
{
    PreviousYear out;
    if (!fin_yr_start.isValid())
        return out;
    QStringList others;
    for (const QString& c : candidates)
        if (!c.isEmpty() && c != current)
            others << c;
    // The file must end exactly one day before the new year starts: for a start on 1 April, only a
    // year ending on 31 March qualifies.
    for (const DataFileRow& row : list_data_files(access, others, ListingOptions{false}))
        if (row.dt2.isValid() && row.dt2.daysTo(fin_yr_start) == 1)
            out.ending << row.name;
    // The recorded source decides between several files ending on that day, but counts only if it
    // is one of them. Without it a single match is taken; with two or more the name stays empty
    // and `ending` holds the choices.
    if (!source.isEmpty() && out.ending.contains(source))
        out.name = source;
    else if (out.ending.size() == 1)
        out.name = out.ending.front();
    return out;
}

PreviousLogin open_previous_year(const ServerAccess& access, const QString& datafile, const QString& user_name,
                                 const QString& password, Db& out)
{
    return open_data_file_as_user(access, datafile, user_name, password, true, out);
}

Money stock_gain_of_year(Db& previous, const QDate& year_end)
{
    return closing_stock_value(previous, year_end) - opening_stock_value(previous, year_end);
}

std::map<int, Money> closing_balances(Db& previous)
{
    std::map<int, Money> out;
    // Debits and credits are summed separately before joining, because joining the day book twice
    // by row would multiply the amounts. An opening balance of 100 with debits of 250 and credits
    // of 80 closes at 270, and an account without entries keeps its opening balance.
    Recordset rs = previous.open_query(
        "select a.code, coalesce(a.opbal, 0)::text as opbal, round(coalesce(d.amount, 0), 2)::text as dr, "
        "round(coalesce(c.amount, 0), 2)::text as cr from ledger_acts a "
        "left join (select recact, sum(amount) as amount from daybok group by recact) d on d.recact = a.code "
        "left join (select payact, sum(amount) as amount from daybok group by payact) c on c.payact = a.code");
    for (; !rs.eof(); rs.move_next())
        out[rs.value("code").toInt()] = Money::from_variant(rs.value("opbal")) +
                                        Money::from_variant(rs.value("dr")) - Money::from_variant(rs.value("cr"));
    return out;
}

BalancesCarried carry_closing_balances(Db& previous, Db& current, const QDate& fin_yr_start)
{
    struct Closed {
        std::map<int, Money> balances;
        Money stock_gain;
    };
    // The balances and the stock gain come from the same snapshot, so an entry made meanwhile
    // cannot be in one and not in the other. The stock is valued on the day before the new year
    // starts.
    const Closed closed = read_in_snapshot(previous, [&] {
        return Closed{closing_balances(previous), stock_gain_of_year(previous, fin_yr_start.addDays(-1))};
    });
    const std::map<int, Money>& closing = closed.balances;

    BalancesCarried out;
    current.begin();
    try {
        QJsonArray balances;
        // Only accounts opened before the new year take a balance; one opened during it keeps its
        // own. The locks hold the chosen accounts until the commit.
        for (const QVariantMap& a : current.rows(
                 "select code, name from ledger_acts where code > 0 and op_dt < ? order by code for update",
                 {fin_yr_start})) {
            const auto c = closing.find(a.value("code").toInt());
            // The previous year has no account with this code, so its opening balance is left
            // alone and its name is reported to the caller.
            if (c == closing.end()) {
                out.not_found << a.value("name").toString();
                continue;
            }
            balances.append(QJsonObject{{"code", c->first}, {"opbal", c->second.fmt4()}});
        }
        current.run_sql(
            "update ledger_acts a set opbal = x.opbal from json_to_recordset(?::json) as x(code integer, opbal "
            "numeric) where a.code = x.code and a.opbal is distinct from x.opbal",
            {QString::fromUtf8(QJsonDocument(balances).toJson(QJsonDocument::Compact))});
        // The income and expense accounts start the year at 0; their
        // balances with the stock the year gained are the year's result
        // (the final accounts' net profit or loss), which goes to the
        // profit and loss account.
        out.result = Money::from_variant(current.scalar(
                         QString("select coalesce(sum(opbal), 0)::text from ledger_acts where type in %1")
                             .arg(cleared_groups))) -
                     closed.stock_gain;
        // Must follow the sum above, which reads these same balances. With expenses of 700, income
        // of -1000 and a stock gain of 50, the result is 700 - 1000 - 50 = -350, a credit and so a
        // profit.
        current.run_sql(QString("update ledger_acts set opbal = 0 where type in %1 and opbal <> 0").arg(cleared_groups));
        // Added rather than set, because the profit and loss account has just received its own
        // closing balance from the previous year.
        if (!out.result.is_zero())
            current.run_sql("update ledger_acts set opbal = opbal + ? where code = ?",
                            {out.result.to_variant(), profit_and_loss_account});
        current.commit();
    } catch (...) {
        current.rollback();
        throw;
    }
    return out;
}

bool pending_bills_carried(Db& current, const QDate& fin_yr_start)
{
    // A carried bill is known by its `old_vno`, which carry_pending_bills fills with the number
    // from the previous year. Without a matching row the scalar is an invalid value, which means
    // not carried.
    return current.scalar("select 1 from outstandings where old_vno > 0 and bill_dt < ? limit 1", {fin_yr_start})
        .isValid();
}

BillsCarried carry_pending_bills(Db& previous, Db& current, const QDate& fin_yr_start)
{
    // Open means an amount still standing on either side and no adjustment number; "CN" rows are
    // left out. The amounts are read as text so that they pass through JSON with their exact
    // digits.
    const std::vector<QVariantMap> open = read_in_snapshot(previous, [&] {
        return previous.rows(
            "select vno, bill_no, bill_dt, dr_amt::text as dr_amt, cr_amt::text as cr_amt, party_act, v_type, "
            "info_credits::text as info_credits, due_dt, narration, not_to_list, ori_dr_amt::text as ori_dr_amt, "
            "ori_cr_amt::text as ori_cr_amt, dis_amt::text as dis_amt, type, unact, dn_act from outstandings "
            "where v_type <> 'CN' and (cr_amt > 0 or dr_amt > 0) and adj_no = 0 order by code");
    });

    BillsCarried out;
    current.begin();
    try {
        // Two workstations carrying at once: the second waits here, then
        // finds the first one's rows and refuses.
        current.run_sql("lock table outstandings in share row exclusive mode");
        // Asked before looking for open bills, so a repeated run answers `done_before` even if the
        // previous year has none left. The rollback in both early exits also releases the table
        // lock.
        if (pending_bills_carried(current, fin_yr_start)) {
            current.rollback();
            out.outcome = BillsCarried::Outcome::done_before;
            return out;
        }
        if (open.empty()) {
            current.rollback();
            out.outcome = BillsCarried::Outcome::none_open;
            return out;
        }
        // The rows are stored exactly as the previous year left them open,
        // past the triggers, by the data file's owner's function.
        QJsonArray rows;
        for (const QVariantMap& r : open) {
            QJsonObject row = QJsonObject::fromVariantMap(r);
            // The old number must be kept before `vno` is overwritten: a bill numbered 812 gets
            // `old_vno` 812 and a new number from the current file.
            row.insert("old_vno", QJsonValue::fromVariant(r.value("vno")));
            row.insert("vno", take_doc_number(current, "vno"));
            rows.append(row);
        }
        out.rows = current
                       .scalar("select public.tarvo_carry_open_bills(?::json)",
                               {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))})
                       .toInt();
        current.commit();
    } catch (...) {
        current.rollback();
        throw;
    }
    // Set only after the commit, so `carried` is not reported for rows that were rolled back.
    out.outcome = BillsCarried::Outcome::carried;
    return out;
}

}  // namespace tarvo
