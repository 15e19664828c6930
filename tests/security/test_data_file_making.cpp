// A data file being made: nobody but its maker claims its super user, and
// a stranger who entered the database before the program took it over is
// shown out.
#include "security/attacks.h"

#include "startup/datafile_tools.h"
#include "startup/forms/frmcreate.h"
#include "startup/server_setup.h"
#include "startup/user_roles.h"

#include <QLineEdit>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;

// Nobody claims the super user of a data file made later: the listing role
// reaches no data file (the blank one neither) and calls no function of
// one; "Create Data File" is made on the server's workstation alone, with
// its maker's password for the super user, from the screen.
TEST_F(Attacks, NoStrangerClaimsTheSuperUserOfADataFileMadeLater)
{
    const ServerAccess& a = server->access;
    for (const char* database : {"edbret", "shop"})
        EXPECT_THROW(Db::open(a.as_admin(database)), DbError) << database;
    ServerAccess elsewhere = a;
    elsewhere.program_password = "not this workstation's";
    EXPECT_EQ(create_blank_data_file(elsewhere, "strangers", "stranger pw"), BlankFileOutcome::not_here);

    QTemporaryDir program;
    server->program_folder(program.path());
    ScriptedMsgBox msg;
    SharedState state;
    state.msg = &msg;
    state.app_path = program.path();
    state.db_server = "localhost";
    state.db_port = QString::number(a.port);
    frmcreate create(state);
    create.Text1->setText("fresh");
    msg.expect_input("Maker PW");
    msg.expect_input("Maker PW");
    msg.expect("DATABASE CREATED.");
    create.Command1_Click();
    expect_boxes_done(msg);
    EXPECT_NO_THROW(Db::open(a.as_user("fresh", "user1@fresh", "maker pw")));
    EXPECT_THROW(Db::open(a.as_user("fresh", "user1@fresh", "stranger pw")), DbError);
    EXPECT_FALSE(claim_super_user(a, "fresh", make_verifier("stranger pw")));
    expect_server_intact();
}

// A database is open to every role from its making until the program takes
// it over: a stranger (the listing role) who entered then is shown out, and
// keeps nothing of it.
TEST_F(Attacks, AStrangerInADataFileBeingMadeIsShownOut)
{
    const ServerAccess& a = server->access;
    {
        Db su = Db::open(a.as_program(a.maintenance_db));
        su.run_sql("create database strangers template edbret");
    }
    Db stranger = Db::open(a.as_admin("strangers"));
    Securing how;
    how.super_verifier = make_verifier("maker pw");
    make_data_file_own(a, "strangers", how);
    EXPECT_THROW(stranger.scalar("select 1"), DbError);
    EXPECT_THROW(Db::open(a.as_admin("strangers")), DbError);
    EXPECT_NO_THROW(Db::open(a.as_user("strangers", "user1@strangers", "maker pw")));
    expect_server_intact();
}
