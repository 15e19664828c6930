#include "demo.h"

#include "core/datafile.h"
#include "core/db.h"
#include "core/program_log.h"
#include "masters/firm.h"
#include "startup/server_setup.h"

#include <optional>
#include <stdexcept>

namespace tarvo::gen {

Sizes demo_sizes(const QDate& today)
{
    Sizes s = Sizes{}.scaled(0.15);
    // A few thousand bills are enough for every screen; the year's full
    // sales would only make the first install slower.
    s.sale_bills = 3000;
    s.credit_bills_per_customer = 40;
    s.seed = 1;
    // The demo is of the running year: what lies after today has not
    // been bought yet.
    s.purchases_until = today;
    return s;
}

DemoOutcome make_demo_data_file(const ServerAccess& access, const QString& name,
                                const QString& super_password, const QDate& today)
{
    DemoOutcome out;
    if (!ensure_demo_data_file(access, name, super_password))
        return out;
    try {
        // The demo just made is filled over its owner's own log-on.
        Db demo = Db::open(access.as_owner(name));
        demo.run_sql("set search_path = public, pg_catalog");
        out.summary = generate_year(demo, demo_sizes(today));
        // The shop's own particulars, which its bills and orders print under its name.
        std::optional<masters::FirmParticulars> firm = masters::read_firm(demo);
        if (!firm)
            throw std::invalid_argument("the demo data file has no firm row");
        const std::pair<const char*, const char*> particulars[] = {{"addr1", "14/220 MARKET ROAD"},
                                                                   {"addr2", "NEAR TOWN HALL"},
                                                                   {"city", "ERNAKULAM"},
                                                                   {"pin", "682011"},
                                                                   {"phone", "0484 2361234, 98470 12345"},
                                                                   {"kst", "32070123456"},
                                                                   {"lis1", "KL-EKM-20B/1234"},
                                                                   {"lis2", "KL-EKM-21B/1234"},
                                                                   {"jurisdiction", "ERNAKULAM"},
                                                                   {"wish", "GET WELL SOON"}};
        for (const auto& [column, value] : particulars) firm->insert(column, value);
        if (masters::save_firm(demo, *firm).kind != masters::FirmSave::saved)
            throw std::invalid_argument("the demo's firm particulars could not be written");
    } catch (...) {
        try {
            Db maintenance = Db::open(access.as_program(access.maintenance_db));
            maintenance.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
        } catch (const DbError& e) {
            // the fill's own failure is the one to report
            log_passed_over("demo: clean-up", e);
        }
        throw;
    }
    out.made = true;
    return out;
}

}  // namespace tarvo::gen
