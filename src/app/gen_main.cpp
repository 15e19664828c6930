// tarvo-gen: fills a data file with a generated pharmacy year, for the
// benchmarks, for trying the screens on realistic sizes and for the demo
// data file. The password of the server role comes from PGPASSWORD, never
// from the command line (where every user of the machine could read it).
#include "core/datafile.h"
#include "core/dates.h"
#include "core/db.h"
#include "core/settings.h"
#include "datagen/generator.h"
#include "data_check/data_file_check.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

using namespace tarvo;

namespace {

// The stream is built on the first call and shared by each later one. It buffers, so text reaches
// the terminal when the stream is flushed or when the static is destroyed at normal program exit.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// Messages go to standard error, apart from the results, so that redirecting the output to a file
// keeps them visible.
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Reads one whole-number option into `value`. An option that was not given counts as success and
// leaves `value` alone, so the caller's default stands. Text that is no number prints a message
// and returns false, again with `value` unchanged. Only the form is checked here: "-5" is a whole
// number and passes, "12x" does not.
bool read_count(const QCommandLineParser& p, const QString& name, int& value)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    // `toInt` yields 0 for text it cannot read, so only `ok` tells a typed "0" from a failure.
    const int v = p.value(name).toInt(&ok);
    if (!ok) {
        err() << "--" << name << " takes a whole number\n";
        return false;
    }
    value = v;
    return true;
}

}  // namespace

// Exit status: 0 when the work is done, or the check found no problem; 1 when the check found
// problems or an exception ended the run; 2 when the command line was refused. A script can tell
// these apart.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarvo-gen");

    QCommandLineParser p;
    p.setApplicationDescription(
        "Fills an empty data file with a generated pharmacy year: manufacturers, products, suppliers, "
        "regular customers, a year of saved purchases, cash and counter bills sold from them and the "
        "customers' credit bills with their receipts. The server role's password is read from "
        "the environment variable PGPASSWORD.");
    p.addHelpOption();
    // An untouched `Sizes` supplies the defaults shown by --help, so the help text follows the
    // generator's own values.
    const gen::Sizes d;
    p.addOptions({
        {"host", "Server address.", "host", "127.0.0.1"},
        {"port", "Server port.", "port", "5432"},
        {"user", "Server role (the data file's owner or a superuser).", "role"},
        {"database", "The data file (database) to fill.", "name"},
        {"create", "Create the data file first (the role must be allowed to create databases)."},
        {"company", "Company name of a created data file.", "name", "DEMO PHARMACY"},
        {"year",
         "First calendar year of a created data file's financial year (April to March); "
         "default: the year running today.",
         "yyyy"},
        {"package", "Tax regime of a created data file: 2, 22 or 222.", "n", "2"},
        {"products", "Products.", "n", QString::number(d.products)},
        {"manufacturers", "Manufacturers.", "n", QString::number(d.manufacturers)},
        {"suppliers", "Suppliers (ledger accounts under Sundry Creditors).", "n",
         QString::number(d.suppliers)},
        {"customers", "Regular customers.", "n", QString::number(d.customers)},
        {"bills", "Purchase bills over the year.", "n", QString::number(d.bills)},
        {"lines-per-bill", "Lines per purchase bill, on average.", "n", QString::number(d.lines_per_bill)},
        {"credit-bills", "Credit bills of each regular customer over the year (the older half paid).", "n",
         QString::number(d.credit_bills_per_customer)},
        {"sale-bills", "Saved cash and counter bills of 1 to 5 lines, sold from the purchases.", "n",
         QString::number(d.sale_bills)},
        {"returns",
         "Customer returns per thousand bills (two thirds on cash bills, a third on credit notes).", "n",
         QString::number(d.returns_per_thousand_bills)},
        {"through-triggers",
         "Load the sales through the data file's triggers, row by row (the same data, slower)."},
        {"check",
         "Generate nothing: check the data file and list every problem found (exit status 1 when "
         "there is one)."},
        {"seed", "Seed: the same seed gives the same data.", "n", QString::number(d.seed)},
    });
    // Does not return for --help or for an unknown option: Qt prints its text and ends the process
    // itself.
    p.process(app);

    if (!p.isSet("database") || !p.isSet("user")) {
        err() << "--database and --user are needed (see --help)\n";
        return 2;
    }

    gen::Sizes sizes;
    // The chain stops at the first unreadable count, so at most one of these messages appears. The
    // seed below is read regardless, so its message can come as a second one.
    bool ok = read_count(p, "products", sizes.products) &&
              read_count(p, "manufacturers", sizes.manufacturers) &&
              read_count(p, "suppliers", sizes.suppliers) && read_count(p, "customers", sizes.customers) &&
              read_count(p, "bills", sizes.bills) && read_count(p, "lines-per-bill", sizes.lines_per_bill) &&
              read_count(p, "credit-bills", sizes.credit_bills_per_customer) &&
              read_count(p, "sale-bills", sizes.sale_bills) &&
              read_count(p, "returns", sizes.returns_per_thousand_bills);
    // Read apart from the counts because the seed is parsed as a 64-bit number, while `read_count`
    // fills an `int`.
    if (p.isSet("seed")) {
        bool seed_ok = false;
        sizes.seed = p.value("seed").toLongLong(&seed_ok);
        if (!seed_ok) {
            err() << "--seed takes a whole number\n";
            ok = false;
        }
    }
    sizes.through_triggers = p.isSet("through-triggers");
    if (!ok)
        return 2;
    // The sizes are judged together once all are read, and before any connection is opened. This
    // happens with --check too, although the check makes no use of them.
    if (const QString why = sizes.problem(); !why.isEmpty()) {
        err() << why << "\n";
        return 2;
    }

    ConnParams cp;
    cp.host = p.value("host");
    cp.port = p.value("port").toInt();
    cp.user = p.value("user");
    cp.password = qEnvironmentVariable("PGPASSWORD");
    cp.database = p.value("database");
    // In milliseconds, so a wait of one minute for a lock.
    cp.lock_timeout_ms = 60000;

    try {
        // The year, package and name are all checked before `create_data_file` is called, so a
        // refused value leaves the server untouched.
        if (p.isSet("create")) {
            DataFileInfo info;
            info.co_name = p.value("company");
            // Without --year the start of the running financial year is taken: in February 2025
            // that is April 2024, hence 2024. A --year that is no number becomes 0 and is caught
            // by the range test below.
            const int year = p.isSet("year") ? p.value("year").toInt()
                                                    : financial_year_of(QDate::currentDate()).first.year();
            if (year < 2000 || year > 2098) {
                err() << "--year takes a year from 2000 to 2098\n";
                return 2;
            }
            // The year given is the one in which April falls: 2024 makes a file running from 1
            // April 2024 to 31 March 2025.
            info.dt1 = QDate(year, 4, 1);
            info.dt2 = QDate(year + 1, 3, 31);
            info.package1 = p.value("package").toInt();
            if (info.package1 != 2 && info.package1 != 22 && info.package1 != 222) {
                err() << "--package takes 2, 22 or 222\n";
                return 2;
            }
            if (!is_safe_identifier(cp.database)) {
                err() << "a data file's name is lower-case letters, digits and underscores, starting with a letter\n";
                return 2;
            }
            // Made as the program makes one: the superuser makes the database
            // and its roles, the data file's owner writes it; the year is
            // generated over the owner's log-on too. The program's own
            // start gives the owner the password of its own secret.
            DataFileServer server;
            server.superuser = cp;
            // A connection needs a database that already exists, and the one named by --database
            // is yet to be made.
            server.superuser.database = "postgres";
            server.owner_secret = Settings::random_secret();
            create_data_file(server, cp.database, info);
            // From here on `cp` holds the owner's log-on in place of the role given by --user.
            // Without --create the given role stays in use.
            cp = server.owner(cp.database);
            out() << "created data file " << cp.database << "\n";
        }

        Db db = Db::open(cp);
        // Naming pg_catalog after public makes PostgreSQL look in public first; left unnamed,
        // pg_catalog would be searched before it. The setting lasts for the session, so it covers
        // the check and the generation alike.
        db.run_sql("set search_path = public, pg_catalog");
        // Combined with --create, this checks the newly made file. It returns before the generator
        // is reached.
        if (p.isSet("check")) {
            const std::vector<check::Problem> problems = check::check_data_file(db);
            if (!problems.empty())
                out() << check::describe(problems) << "\n";
            out() << problems.size() << " problems found in " << cp.database << "\n";
            return problems.empty() ? 0 : 1;
        }
        out() << "generating: " << sizes.products << " products, " << sizes.manufacturers << " manufacturers, "
              << sizes.suppliers << " suppliers, " << sizes.customers << " regular customers, " << sizes.bills
              << " purchase bills of about " << sizes.lines_per_bill << " lines, " << sizes.sale_bills
              << " sale bills, seed " << sizes.seed << "\n";
        // Shows the line before the long work starts; otherwise it would wait in the buffer.
        out().flush();
        const gen::Summary s = gen::generate_year(db, sizes);
        // A negative width pads on the right, so names are left-aligned in 24 columns while the
        // numbers are right-aligned. Seconds get two decimals: 3.14159 prints as "  3.14".
        for (const gen::Step& step : s.steps)
            out() << QString("  %1 %2 rows %3 s\n")
                         .arg(step.name, -24)
                         .arg(step.rows, 8)
                         .arg(step.seconds, 6, 'f', 2);
        out() << "financial year " << s.dt1.toString("dd/MM/yyyy") << " to " << s.dt2.toString("dd/MM/yyyy")
              << "; purchases " << s.bills << " bills (vno " << s.first_vno << " to " << s.last_vno << "), "
              << s.lines << " lines; sales " << s.sale_bills << " cash and counter bills and "
              << s.credit_bills << " credit bills (vno " << s.first_sale_vno << " to " << s.last_sale_vno
              << "), " << s.sale_lines << " lines; receipts " << s.receipts << "; returns " << s.bill_returns
              << " on cash bills, " << s.credit_notes << " credit notes; " << s.day_vouchers
              << " day vouchers; "
              << QString::number(s.seconds, 'f', 1) << " s in all\n";
        return 0;
    } catch (const DbError& e) {
        // Handled apart from other exceptions so that the SQLSTATE is printed with the message.
        // Both handlers fall through to the final status 1.
        err() << "database error " << e.sqlstate() << ": " << e.message() << "\n";
    } catch (const std::exception& e) {
        err() << e.what() << "\n";
    }
    return 1;
}
