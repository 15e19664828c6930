/*
 * Reads the lists that fill a bill's party frame: earlier patients, a random patient, regular
 * customers and their usual products. The functions keep no state and only read the database, so
 * they can be called in any order. Finding nothing gives an empty list or nullopt.
 */
#include "party_fills.h"

#include "core/master_pattern.h"
#include "core/shared_state.h"
#include "figures.h"
#include "handed_rows.h"

#include <cmath>

namespace tarvo::billing {

// Gives one entry per exact spelling of a name, with the greatest text on file for each detail.
std::vector<EarlierPatient> previous_patients(Db& db, const QString& typed)
{
    std::vector<EarlierPatient> out;
    const QString text = typed.trimmed();
    // The length is taken before trimming, so typed spaces count towards the minimum. Blank text
    // must end here, as a contains pattern without text would match every name.
    if (typed.size() < previous_patient_min_chars || text.isEmpty())
        return out;
    // The saved bills' patients are kept a row for each set of a name's
    // texts (bill_patients), whose trigram index on upper(cust_name) finds
    // the names; the doctor's name is read in the same statement.
    Recordset rs = db.open_query(
        "select p.cname, p.a2, p.ph, p.city, p.d_adr, p.d_code, d.name as d_name from ("
        "select cust_name as cname, max(cust_adr2) as a2, max(cust_ph) as ph, max(cust_city) as city, "
        "max(doc_adr) as d_adr, max(doc_code) as d_code from bill_patients where upper(cust_name) like ? "
        "group by cust_name) p left join doctors d on d.code = p.d_code order by p.cname",
        {masters::like_pattern(text, masters::Match::contains)});
    for (; !rs.eof(); rs.move_next()) {
        EarlierPatient p;
        p.name = rs.text("cname").toUpper();
        p.addr2 = rs.text("a2").toUpper();
        p.phone = rs.text("ph").toUpper();
        p.city = rs.text("city").toUpper();
        p.doc_code = as_long(rs.value("d_code"));
        // Code 0 means the doctor is not on file and the text kept with the bill is used. The left
        // join keeps patients whose code has no doctors row.
        p.doctor = (p.doc_code == 0 ? rs.text("d_adr") : rs.text("d_name")).toUpper();
        out.push_back(p);
    }
    return out;
}

std::optional<RandomPatient> random_patient(Db& db, long long rand_max_code, double r)
{
    // For r from 0 to below 1 this gives 1 to rand_max_code: with 100 codes, 0 gives 1 and 0.999
    // gives 100.
    const long long code = static_cast<long long>(std::floor(double(rand_max_code) * r + 1));
    Recordset rs = db.open_query("select name, city from random_tbl where code = ?", {qlonglong(code)});
    // A gap in the codes gives no patient; no second code is tried.
    if (rs.eof())
        return std::nullopt;
    return RandomPatient{rs.text("name"), rs.text("city")};
}

int random_doctor_position(int doc_last_index, double r)
{
    return int(std::floor(doc_last_index * r));
}

std::vector<ListEntry> regular_customers(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query("select name, code from reg_cust order by name"); !rs.eof();
         rs.move_next())
        out.push_back({rs.text("name"), long(rs.integer("code"))});
    return out;
}

std::vector<CustomerProduct> customer_products(Db& db, long customer)
{
    std::vector<CustomerProduct> out;
    Recordset rs = db.open_query(
        "select c.mcode, c.qty, m.mname, m.packing from cust_med c join medicines m on m.mcode = c.mcode "
        "where c.reg_cust_code = ? order by c.code",
        {qlonglong(customer)});
    for (; !rs.eof(); rs.move_next())
        out.push_back({rs.text("mname") + " >> " + rs.text("packing"), long(rs.integer("qty")),
                       long(rs.integer("mcode"))});
    return out;
}

// Reads cust_med in the same order as customer_products but without joining medicines, and stops
// at bill_rows_limit, so positions in the two lists need not match. The quantity is passed on as
// text.
std::vector<HandedRow> customer_product_rows(Db& db, long customer)
{
    std::vector<HandedRow> out;
    Recordset rs =
        db.open_query("select mcode, qty from cust_med where reg_cust_code = ? order by code limit ?",
                      {qlonglong(customer), bill_rows_limit});
    for (; !rs.eof(); rs.move_next())
        out.push_back({long(rs.integer("mcode")), rs.text("qty")});
    return out;
}

}  // namespace tarvo::billing
