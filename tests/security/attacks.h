// The attacks' shared server: made as the program makes one, with the data
// files "shop" and "other", the super user ADMIN and the clerk CLERK, once
// for the tests of one file. Each file of tests/security is a binary of its
// own, so each surface's attacks run beside the others'.
#pragma once

#include "core/db.h"
#include "startup/datafile_list.h"
#include "startup/startup_fixture.h"

#include <QString>

#include <optional>

#include <gtest/gtest.h>

namespace tarvo::test {

enum class Who { clerk, super_user, lister };

const char* who_name(Who w);

extern const QString pwned;

// The shop's server, its data file "shop" with the super user ADMIN and
// the clerk CLERK made through the program's own set-up, and a second data
// file "other".
class Attacks : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // The role's own connection: the users' to a data file, the listing
    // role's to the maintenance database (the only one it may enter).
    static Db connect(Who w, const QString& database = "shop");

    // What no attack may change.
    static void expect_server_intact();

    static MadeServer* server;
    static long long clerk_code;
};

// The data file's owner's own log-on, as the program works in it (and as
// code a crafted backup's rows brought would run): what it plants here
// stands for anything a data file may come to hold.
Db as_owner(const ServerAccess& a, const QString& datafile);

// The body of a plpgsql function that, run by a superuser, runs a program
// as the server's system user and makes the listing role a superuser; run
// by anybody else it changes nothing (its failures are swallowed, so that
// whatever called it goes on). `returning` ends it.
QString trap(const QString& header, const QString& returning);

DataFileInfo shop_info(const char* name);

// The data file's row of the list, as the listing role reads it.
std::optional<DataFileRow> listing_of(const ServerAccess& a, const QString& datafile);

// Nothing of what was planted is left in the data file: no function, type,
// cast or trigger of it.
void expect_only_the_programs_code(Db& o, const char* what);

// A clerk's session at a psql prompt, holding what it took in a transaction
// it leaves open.
struct HeldByClerk {
    Db db;
    explicit HeldByClerk(const ConnParams& p) : db(Db::open(p)) { db.begin(); }
    ~HeldByClerk()
    {
        try {
            db.rollback();
        } catch (const DbError&) {
        }
    }
};

}  // namespace tarvo::test
