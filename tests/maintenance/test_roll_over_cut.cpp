// The year-end roll-over losing its data server at points of its work (the
// server killed as a power cut kills it, then started again): what the
// roll-over says against what the server holds, and what the next start
// leaves.
#include "maintenance/year_end.h"
#include "server_cut.h"
#include "startup/server_setup.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

struct CutCase {
    const char* label;
    const char* killed_at;  // the status line the roll-over shows as the server goes
    bool made;              // the new year's transaction had committed
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.label;
}

class RollOverCut : public ServerCut, public ::testing::TestWithParam<CutCase> {};

}  // namespace

TEST_P(RollOverCut, WhatIsSaidIsWhatTheServerHolds)
{
    const CutCase& c = GetParam();
    ASSERT_FALSE(server.made.isEmpty());
    const DataFileServer files = server.access.data_file_server();
    const DataFileInfo info = make_closing_year();

    // The closing year read as the program reads it (its tables by name).
    ConnParams closing = server.access.as_owner("cut0910");
    closing.catalog_search_path = false;
    RollOver roll;
    roll.next = next_year_of("cut0910", info.dt1, info.dt2);
    ASSERT_EQ(roll.next.name, "cut1011");
    bool killed = false;
    const RollOverResult r =
        roll_over(files, closing, roll, [&](const QString& text, int) {
            if (!killed && text == c.killed_at) {
                killed = true;
                kill_server();
            }
        });
    ASSERT_TRUE(killed) << r.error.toStdString();
    ASSERT_TRUE(LocalServer(server.folder()).start(server.access.port));

    EXPECT_EQ(r.created, c.made) << r.error.toStdString();
    if (c.made) {
        // Told made, with the step the next start finishes, in the
        // program's words.
        EXPECT_FALSE(r.outcome_unknown);
        EXPECT_TRUE(r.server_lost) << r.unfinished.toStdString();
        EXPECT_EQ(r.unfinished_step, "THE RECORD OF ITS MAKING");
        EXPECT_TRUE(r.unfinished.contains("THE DATA FILE cut1011 WAS MADE, BUT THE RECORD OF ITS MAKING WAS NOT "
                                          "DONE: THE DATA SERVER COULD NOT BE REACHED [08001]. THE PROGRAM'S "
                                          "NEXT START ON THE SERVER'S COMPUTER FINISHES IT."))
            << r.unfinished.toStdString();
        // Said once: the step, why, and that the next start finishes it.
        const QString words = roll_over_unfinished_words(r);
        EXPECT_EQ(words.count("WAS NOT DONE"), 1) << words.toStdString();
        EXPECT_EQ(words.count("FINISHES IT"), 1) << words.toStdString();
        EXPECT_TRUE(held("cut1011").listed);
    } else {
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(r.outcome_unknown);
        EXPECT_FALSE(held("cut1011").listed);
        // Told in the program's words: the step it was at and what to do,
        // never the server's (an empty "()" where libpq had no more to say).
        const QString words = roll_over_failure_words(r);
        EXPECT_EQ(words, "THE DATA SERVER COULD NOT BE REACHED AT \"" + QString(c.killed_at) +
                             "\". THE NEW FILE IS NOT KEPT: START THE PROGRAM AGAIN ON THE SERVER'S COMPUTER, "
                             "WHICH CLEARS WHAT WAS BEGUN, THEN CREATE THE NEW FILE AGAIN.")
            << r.error.toStdString();
        EXPECT_FALSE(words.contains(r.error.trimmed()));
    }

    // The next start on the server's computer.
    prepare_server(server.access);
    drop_unfinished_data_files(files);
    const Held after = held("cut1011");
    EXPECT_EQ(after.database, c.made);
    EXPECT_EQ(after.listed, c.made);
    if (c.made) {
        // Finished: its owner and its users' group stand.
        EXPECT_EQ(after.roles, 2) << "owner and group";
        std::optional<DataFileRow> listed;
        {
            Db su = Db::open(server.access.as_program(server.access.maintenance_db));
            listed = read_data_file_listing(su, "cut1011");
        }
        ASSERT_TRUE(listed.has_value());
        EXPECT_TRUE(listing_current(*listed));
        EXPECT_EQ(listed->co_name, "O'NEIL MEDICALS");
        EXPECT_EQ(listed->year, "01/04/10 TO 31/03/11");
    } else {
        EXPECT_EQ(after.roles, 0) << "the cut-off year's roles stayed";
        // And the year is made on the next try, under the same name.
        const RollOverResult again = roll_over(files, closing, roll);
        EXPECT_TRUE(again.created) << again.error.toStdString();
        EXPECT_TRUE(held("cut1011").listed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, RollOverCut,
    ::testing::Values(CutCase{"before anything is made", "CREATING DATABASE", false},
                      CutCase{"while the new year is filled", "COPYING INVENTORY", false},
                      CutCase{"after the commit, as its tail opens its next session", "FINISHING NEW FILE", true}),
    [](const ::testing::TestParamInfo<CutCase>& i) {
        std::string s;
        for (const char* p = i.param.label; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return s;
    });
