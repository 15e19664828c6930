// A clerk holding locks in a transaction he leaves open: what he may take
// stops none of the program's turns, and what keeps a turn waiting is
// named by the program's user and workstation, as plain text, never by the
// server's words.
#include "security/attacks.h"

#include "core/datafile.h"
#include "core/lock_holders.h"
#include "core/program_log.h"
#include "masters/firm.h"
#include "screen_kit/qt_msgbox.h"
#include "startup/datafile_list.h"
#include "startup/server_setup.h"
#include "startup/user_roles.h"
#include "users/main_menu.h"
#include "users/users.h"
#include "support/wait.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTemporaryDir>

#include <functional>
#include <optional>

using namespace tarvo;
using namespace tarvo::test;

// The locks the program serialises user management, the firm's row, the
// listing and the start's securing with are ones no clerk can take: a clerk
// holding the program's turns he may take (to the end of his transaction),
// what the functions he may run lock and his reads of the users and the
// firm, stops none of them.
TEST_F(Attacks, AClerkHoldingLocksStopsNoUserManagementFirmOrSecuring)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "lockshop", shop_info("LOCK SHOP"));
    Db admin = Db::open(a.as_user("lockshop", "user1@lockshop", "boss pw"));
    ASSERT_TRUE(users::add_user(admin, "clerk", "clerk pw").ok);
    sync_protect_rows(admin, 2);
    const ConnParams clerk = a.as_user("lockshop", "user2@lockshop", "clerk pw");
    Db::open(clerk).scalar("select public.tarvo_keep_original_tax_rates()");

    HeldByClerk held(clerk);
    for (const char* take : {"select public.tarvo_take_turn('options', 0)", "select public.tarvo_wait_for_release(2)",
                             "select public.tarvo_keep_original_tax_rates()",
                             "select public.tarvo_keep_menus(2, array['mnu_self'], array['Self Information'], "
                             "array[1], array[1])",
                             "select count(*) from public.users", "select count(*) from public.super"})
        held.db.scalar(take);

    const users::UserChange added = users::add_user(admin, "helper", "helper pw");
    EXPECT_TRUE(added.ok) << (added.refusal ? added.refusal->text.toStdString() : std::string());
    EXPECT_TRUE(users::change_user(admin, 1, 1, "admin", "boss pw", "boss pw").ok);
    EXPECT_NO_THROW(sync_protect_rows(admin, 1));
    masters::FirmParticulars firm = *masters::read_firm(admin);
    firm["wish"] = "GET WELL SOON";
    EXPECT_EQ(masters::save_firm(admin, firm).kind, masters::FirmSave::saved);
    EXPECT_NO_THROW(make_data_file_own(a, "lockshop"));  // the start's securing
    Db lister = connect(Who::lister);
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, "lockshop");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->users.size(), 3u);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    expect_server_intact();
}

// What a user's own work locks (his password's change, his menus, the
// bulk rate change's first opening) or the program's securing locks, held
// in a transaction left open, keeps user management, the firm's save and
// the keeping of menus waiting: past their lock timeout they say who holds
// the data file busy, by the program's user name and his workstation, not
// by the server's words.
TEST_F(Attacks, ATurnKeptWaitingSaysWhoHoldsTheDataFileBusy)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "waitshop", shop_info("WAIT SHOP"));
    ConnParams boss = a.as_user("waitshop", "user1@waitshop", "boss pw");
    boss.lock_timeout_ms = 300;
    Db admin = Db::open(boss);
    ASSERT_TRUE(users::add_user(admin, "ravi", "ravi pw").ok);
    sync_protect_rows(admin, 2);
    const ConnParams clerk = a.as_user("waitshop", "user2@waitshop", "ravi pw");
    const QString here = workstation_name().toUpper();
    const QString ravi = here.isEmpty() ? QString("RAVI") : "RAVI AT " + here;
    const QString program = "THE PROGRAM ON THE SERVER'S COMPUTER";

    auto refused = [](const auto& outcome) {
        return outcome.ok || !outcome.refusal ? QString("(done)") : outcome.refusal->text;
    };
    auto menus_kept = [&](int userid) {
        try {
            sync_protect_rows(admin, userid);
            return QString("(done)");
        } catch (const DbError& e) {
            return e.message();
        }
    };
    struct Case {
        const char* what;
        bool by_owner;  // else by the clerk
        std::function<void(Db&)> hold;
        std::function<QString()> tried;
        QString holder;
    };
    const QVariant ravis_verifier = make_verifier("ravi new");
    auto password_change = [&](Db& d) { d.scalar("select public.tarvo_change_user(2, 'ravi', ?)", {ravis_verifier}); };
    auto own_menus = [](Db& d) {
        d.scalar("select public.tarvo_keep_menus(2, array['mnu_self'], array['Self Information'], array[1], array[1])");
    };
    const Case cases[] = {
        {"a user added while the clerk changes his password", false, password_change,
         [&] { return refused(users::add_user(admin, "helper", "helper pw")); }, ravi},
        {"the clerk's menus kept while he changes his password", false, password_change, [&] { return menus_kept(2); },
         ravi},
        {"the clerk renamed while he keeps his menus", false, own_menus,
         [&] { return refused(users::change_user(admin, 2, 1, "ravindra", "ravi pw", "ravi pw")); }, ravi},
        {"the clerk deleted while he keeps his menus", false, own_menus,
         [&] { return refused(users::delete_user(admin, 2)); }, ravi},
        {"the firm saved while the clerk opens the bulk rate change", false,
         [](Db& d) { d.scalar("select public.tarvo_keep_original_tax_rates()"); },
         [&] {
             masters::FirmParticulars firm = *masters::read_firm(admin);
             firm["wish"] = "GET WELL SOON";
             const masters::FirmSave saved = masters::save_firm(admin, firm);
             return saved.kind == masters::FirmSave::saved ? QString("(done)") : saved.tx.message;
         },
         ravi},
        {"a user added while the program secures the data file", true,
         [](Db& d) { d.run_sql("lock table public.users, public.super, public.tarvo_schema in share row exclusive mode"); },
         [&] { return refused(users::add_user(admin, "helper", "helper pw")); }, program},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Db holder = c.by_owner ? as_owner(a, "waitshop") : Db::open(clerk);
            holder.begin();
            c.hold(holder);
            const QString said = c.tried();
            EXPECT_EQ(said.toStdString(),
                      ("THE DATA FILE IS BUSY: " + c.holder + " HOLDS IT. TRY AGAIN IN A MOMENT.").toStdString());
            holder.rollback();
        }
        EXPECT_TRUE(users::user_name_of(admin, 2).has_value());
    }
    // Let go, the same turns go through.
    EXPECT_TRUE(users::add_user(admin, "helper", "helper pw").ok);
    EXPECT_EQ(menus_kept(2), "(done)");
    expect_server_intact();
}

// A clerk's own password's change left open holds his role's row of the
// server's catalog, which ADMIN's add-user and the start's making of the
// users' roles wait for: both name him, and nothing the program writes
// where another may read it (the listing every role reads, its refusal,
// its log) holds the server's words, which quote a role's new verifier.
TEST_F(Attacks, AClerksOpenPasswordChangeIsNamedAndPublishesNoVerifier)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "pwshop", shop_info("PW SHOP"));
    ConnParams boss = a.as_user("pwshop", "user1@pwshop", "boss pw");
    boss.lock_timeout_ms = 300;
    Db admin = Db::open(boss);
    ASSERT_TRUE(users::add_user(admin, "ravi", "ravi pw").ok);
    const QString here = workstation_name().toUpper();
    const QString ravi = here.isEmpty() ? QString("RAVI") : "RAVI AT " + here;
    QTemporaryDir dir;
    const QString log = dir.path() + "/tarvo.log";
    write_log_to(log);
    auto log_off = qScopeGuard([] { write_log_to(QString()); });
    {
        HeldByClerk held(a.as_user("pwshop", "user2@pwshop", "ravi pw"));
        held.db.run_sql("alter role current_user password 'ravi other'");
        const users::UserChange added = users::add_user(admin, "helper", "helper pw");
        ASSERT_FALSE(added.ok);
        ASSERT_TRUE(added.refusal);
        EXPECT_EQ(added.refusal->text.toStdString(),
                  ("THE DATA FILE IS BUSY: " + ravi + " HOLDS IT. TRY AGAIN IN A MOMENT.").toStdString());
        prepare_server(a);  // the program's start
        Db lister = connect(Who::lister);
        const std::optional<DataFileRow> listed = read_data_file_listing(lister, "pwshop");
        ASSERT_TRUE(listed);
        // A file secured at an earlier start stays open: the hold is named
        // beside it, not marked for the shop's attention.
        EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
        EXPECT_TRUE(listed->held.contains(ravi + " HOLDS IT")) << listed->held.toStdString();
        for (const QString& text : {listed->held, held_text(*listed), attention_text(*listed)}) {
            EXPECT_FALSE(text.contains("SCRAM-SHA-256")) << text.toStdString();
            EXPECT_FALSE(text.contains("alter role", Qt::CaseInsensitive)) << text.toStdString();
        }
    }
    write_log_to(QString());
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains("passed over 55P03")) << text.toStdString();
    EXPECT_FALSE(text.contains("SCRAM-SHA-256")) << text.toStdString();
    EXPECT_FALSE(text.contains("alter role", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(int(QFileInfo(log).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                  QFile::WriteOther)),
              0);
    prepare_server(a);  // the next start, the clerk's change let go
    Db lister = connect(Who::lister);
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, "pwshop");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    expect_server_intact();
}

// A clerk's session names its own program: a name of markup ("tarvo@" and
// a link, a line break) reaches ADMIN's box as letters and digits alone,
// and the box shows its text as plain text.
TEST_F(Attacks, AWorkstationsNameOfMarkupIsShownPlain)
{
    const ServerAccess& a = server->access;
    ConnParams boss = a.as_user("shop", "user1@shop", "boss pw");
    boss.lock_timeout_ms = 300;
    Db admin = Db::open(boss);
    const ConnParams clerk = a.as_user("shop", "user2@shop", "clerk pw");
    QString refusal;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QPSQL", "markup_workstation");
        c.setHostName(clerk.host);
        c.setPort(clerk.port);
        c.setDatabaseName(clerk.database);
        c.setUserName(clerk.user);
        c.setPassword(clerk.password);
        c.setConnectOptions(
            "application_name='tarvo@<A HREF=HTTP://X.EXAMPLE/FIX>HERE</A><BR>CALL 9845000000'");
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        ASSERT_TRUE(c.transaction());
        {
            QSqlQuery q(c);
            ASSERT_TRUE(q.prepare("select public.tarvo_change_user(2, 'clerk', ?)"));
            q.addBindValue(make_verifier("clerk pw"));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        const users::UserChange added = users::add_user(admin, "helper", "helper pw");
        c.rollback();
        c.close();
        ASSERT_FALSE(added.ok);
        ASSERT_TRUE(added.refusal);
        refusal = added.refusal->text;
    }
    QSqlDatabase::removeDatabase("markup_workstation");
    EXPECT_EQ(refusal.toStdString(),
              "THE DATA FILE IS BUSY: CLERK AT AHREFHTTPX.EXAMPLEFIXHEREABRCALL9845000000 HOLDS IT. "
              "TRY AGAIN IN A MOMENT.");

    // Shown in the program's own box.
    const QString prompt = "THE DATA FILE IS BUSY: CLERK AT <A HREF=HTTP://X.EXAMPLE/FIX>HERE</A><BR>CALL";
    int box_format = -1;
    int label_format = -1;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(modal_widget());
        if (!box)
            return;
        box_format = int(box->textFormat());
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
            label_format = int(label->textFormat());
            shown = label->text();
        }
        QTest::keyClick(box, Qt::Key_Return);
    });
    QtMsgBox box;
    EXPECT_EQ(box.show(prompt, mb_critical, "TARVO"), ans_ok);
    EXPECT_EQ(box_format, int(Qt::PlainText));
    EXPECT_TRUE(label_format == int(Qt::PlainText) || label_format == -1) << label_format;
    EXPECT_EQ(shown.toStdString(), prompt.toStdString());
    expect_server_intact();
}
