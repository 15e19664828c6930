// An older data file for the tests: no Jet file can be written here, so the
// tables are given as `mdb-export` prints them and go through the reader's
// own parser and staging, as the program's reader would load them.
#pragma once

#include "maintenance/old_data_file.h"
#include "service_fixture.h"

#include <map>

namespace tarvo::test {

// A table as `mdb-export` prints it: the header, then a line per row.
inline QByteArray mdb_text(const QString& header, const QStringList& rows = {})
{
    QString s = header + "\n";
    for (const QString& r : rows) s += r + "\n";
    return s.toUtf8();
}

class CannedReader : public OldFileReader {
public:
    std::map<QString, QByteArray> tables_;  // by the name the file spells
    QStringList tables(const QString&) override
    {
        QStringList out;
        for (const auto& [name, text] : tables_) out << name;
        return out;
    }
    QByteArray export_table(const QString&, const QString& table) override { return tables_.at(table); }
    void set(const QString& table, const QString& header, const QStringList& rows = {})
    {
        tables_[table] = mdb_text(header, rows);
    }
};

// A small older data file as mdb-export prints it.
inline void older_year(CannedReader& old)
{
    old.set("category", "code,name");
    old.set("ledger_Acts",
            "CODE,name,Type,kst,cst,opbal,op_dt,addr1,addr2,CITY,state,pin,ph,licence1,licence2,contact",
            {"40,\"SALES\",5,,,0,,,,,,,,,,",
             "52,\"SUPPLIER'S ONE\",23,\"K1\",,-500,\"2010-04-01 00:00:00\","
             "\"Main Rd\",,\" Pune \",,,,\" L1 \",,",
             "70,\"RAMESH\",24,,,0,,,,\"PUNE\",,,,,,"});
    old.set("MANUFACTURERS",
            "man_code,man_name,shortname,man_addr1,man_addr2,man_state,man_pin,man_phone,man_contact,man_"
            "lis1,man_lis2",
            {"1,\"CIPLA\\\\\",\"CIPLA LTD\",,,,,,,,"});
    old.set("MEDICINES", "mcode,mname,packing,manufacturer,discontinue,stock_level,order_level,category",
            {"1,\"PARA/500\",\"10's\",1,0,5,,0", "2,\"COUGH SYRUP\",\"1\",1,1,,,0"});
    // Running codes: 410032 (first row of bar code 1), 900, 901 (a kind not
    // copied), 902, then a row below zero that is passed over.
    old.set(
        "inventory",
        "counter,bar_code,op,prno,mcode,sup_code,vDate,pur_bill_no,pur_bill_dt,del_note_no,pur_sqty,pur_fqty,"
        "exp_Dt,batch,a_sqty,pur_rate,unit_rate,mrp,ch_vat,extra1,cr_name,row_amt",
        {"1,1,1,0,1,0,\"2011-04-01 00:00:00\",,,,20,0,\"2013-01-01 00:00:00\",\"OP1\",20,5,1,11.25,12.5,,,0",
         "2,900,0,500,1,52,\"2011-05-01 00:00:00\",\"B'1\",\"2011-05-01 00:00:00\",,10,1,"
         "\"2013-01-01 00:00:00\",\"A\\\\1\",100,50,6,67.5,12.5,\"2% cash\",,0",
         "3,1,9,0,2,0,\"2011-05-02 00:00:00\",,,,5,0,,,5,1,1,1,0,,,0",
         "4,1,3,0,2,0,\"2011-06-01 00:00:00\",\"7\",,,3,0,,,3,1,2,2,5,,\"Mr X\",6",
         "5,5,0,501,2,52,\"2011-06-02 00:00:00\",,,,1,0,,,-1,1,1,1,0,,,0"});
    old.set("doctors", "Doctors", {"\"DR A\"", "\"DR B\""});
    old.set(
        "bills",
        "count,inv_no_Cash,inv_no_Counter,inv_no_credit,inv_no_debit,inv_date,Time,cuscode,ad1,ad2,medcode,"
        "batch,"
        "exp_Dt,sqty,rate,mrp,vat_tax,vno,sales_boy,invt_ref,doctor",
        {"1,1,0,0,0,\"2012-02-10 00:00:00\",\"1899-12-30 "
         "10:11:12\",\"ramesh\",\"addr\",,1,\"A\",,2,6,6.75,12.5,"
         "0,31001,2,\"DR [A]\"",
         "2,2,0,0,0,\"2012-01-05 00:00:00\",,\"walk in\",\"Near 'Gate'\",,1,\"OP1\",,1,1,1.05,5,0,31000,1,",
         "3,3,0,0,0,\"2012-01-06 00:00:00\",,,,,2,,,1,1,1,0,0,0,3,"});
    old.set(
        "daybok", "vouctype,vno,Date,recact,payact,amount,bill_dt,billno,due_dt,narration",
        {"\"PR\",500,\"2011-05-01 00:00:00\",12,52,1000,\"2011-05-01 00:00:00\",\"B1\",,\"GOODS\"",
         "\"PR\",500,\"2011-05-01 00:00:00\",5,52,125,,,,", "\"PR\",500,\"2011-05-01 00:00:00\",30,52,25,,,,",
         "\"CE\",501,\"2011-05-01 00:00:00\",1,2,10,,,,",
         "\"PR\",502,\"2011-05-03 00:00:00\",52,41,50,,\"R1\",,"});
}

class OldFileTest : public ServiceTest {
protected:
    CannedReader old;
    void stage(const OldFileNeeds& needs) { stage_old_data_file(db(), old, "old.mdb", needs); }
    long long count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toLongLong();
    }
};

}  // namespace tarvo::test
