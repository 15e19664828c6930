#include "core/money.h"
#include "support/sessions.h"
#include "support/test_db.h"

#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The counters row as the data file keeps it; made here so these tests do
// not depend on the rest of the schema.
void ensure_sequences(Db& db)
{
    db.run_sql(
        "create table if not exists sequences (bills_code integer default 0, inv_code integer default 0, "
        "cash_bill_no integer default 1, counter_bill_no integer default 1, credit_bill_no integer default 1, "
        "debit_note_no integer default 1, cr_note_no integer default 1, vno integer default 1)");
    if (!db.scalar("select 1 from sequences").isValid())
        db.run_sql("insert into sequences default values");
}

class DataAccessTest : public DataFileTest {
protected:
    void SetUp() override
    {
        ensure_sequences(db());
        db().run_sql("create table scratch (code integer primary key, name text)");
    }
};

}  // namespace

TEST_F(DataAccessTest, TextRoundTripsUnchangedThroughBoundParameters)
{
    const QString nasty = "O'Brien \\ ; drop table scratch; -- \"x\" :name ?";
    db().run_sql("insert into scratch (code, name) values (?, ?)", {1, nasty});
    EXPECT_EQ(db().scalar("select name from scratch where name = ?", {nasty}).toString(), nasty);
    EXPECT_EQ(db().scalar("select count(*) from scratch").toInt(), 1);
}

// A numeric value reaches the program exactly, whichever way it is read:
// never through a double printed back as "1e+05".
TEST_F(DataAccessTest, NumericValuesArriveExactlyByEveryRead)
{
    const char* amounts[] = {"100000", "200000.00",      "1000000", "10000000.50", "123456789.12",
                             "0.01",   "99999999999.99", "-100000", "1.0001",      "120000000"};
    db().run_sql("create table amounts (sl integer, amt numeric(15,4))");
    for (int i = 0; i < int(std::size(amounts)); ++i)
        db().run_sql("insert into amounts (sl, amt) values (?, ?)",
                     {i, Money::from_text(amounts[i]).to_variant()});

    struct Read {
        QVariant value, product, rounded;
        QString text;
    };
    std::vector<Read> read;
    for (Recordset rs = db().open_query(
             "select sl, amt, amt * 1 as product, round(amt, 2) as rounded from amounts order by sl");
         !rs.eof(); rs.move_next())
        read.push_back({rs["amt"], rs.value(2), rs["rounded"], rs.text("amt")});
    const auto rows = db().rows("select sl, amt from amounts order by sl");
    ASSERT_EQ(read.size(), std::size(amounts));
    for (int i = 0; i < int(std::size(amounts)); ++i) {
        SCOPED_TRACE(amounts[i]);
        const Money want = Money::from_text(amounts[i]);
        EXPECT_EQ(Money::from_variant(read[size_t(i)].value), want);
        EXPECT_EQ(Money::from_variant(read[size_t(i)].product), want);
        EXPECT_EQ(Money::from_variant(read[size_t(i)].rounded), want.round2());
        EXPECT_FALSE(read[size_t(i)].text.contains('e')) << read[size_t(i)].text.toStdString();
        EXPECT_EQ(Money::from_variant(rows[size_t(i)]["amt"]), want);
        EXPECT_EQ(Money::from_variant(db().scalar("select amt from amounts where sl = ?", {i})), want);
        EXPECT_EQ(Money::from_variant(db().scalar(QString("select amt from amounts where sl = %1").arg(i))),
                  want);
    }
    // Whole figures read as whole numbers, so counts and codes kept in
    // numeric columns still convert to integers.
    EXPECT_EQ(db().scalar("select 100000.00::numeric(15,2)").toString(), "100000");
    EXPECT_EQ(db().scalar("select 100000.00::numeric(15,2)").toLongLong(), 100000);
    EXPECT_EQ(db().scalar("select 10.50::numeric(10,2)").toString(), "10.5");
    EXPECT_EQ(db().scalar("select 0.00::numeric(10,2)").toString(), "0");
    EXPECT_EQ(db().scalar("select sum(x) from (values (2::bigint), (3::bigint)) v(x)").toInt(), 5);
}

TEST_F(DataAccessTest, AStatementRunAgainIsKeptPreparedThroughRollbacksFailuresAndNewTables)
{
    const char* insert = "insert into scratch (code, name) values (?, ?)";
    const char* count = "select count(*) from scratch where code > ?";
    const auto kept = [&] {
        return db().scalar("select count(*) from pg_prepared_statements where statement ilike ?",
                           {"%scratch (code, name)%"}).toInt();
    };
    // Prepared inside a transaction that is rolled back: still there, and nothing written.
    db().begin();
    db().run_sql(insert, {1, "A"});
    db().rollback();
    EXPECT_EQ(kept(), 1);
    EXPECT_EQ(db().scalar(count, {0}).toInt(), 0);
    // A failure leaves it usable; run again it is not prepared a second time.
    db().run_sql(insert, {1, "A"});
    try {
        db().run_sql(insert, {1, "B"});
        ADD_FAILURE() << "a duplicate key went in";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "23505");
    }
    EXPECT_EQ(db().run_sql(insert, {2, "B"}), 1);
    EXPECT_EQ(kept(), 1);
    EXPECT_EQ(db().scalar(count, {1}).toInt(), 1);
    // The table made again with other columns: the same texts run on the new one,
    // even a query whose result changes shape.
    const char* whole_row = "select * from scratch where code = ?";
    EXPECT_EQ(db().scalar(whole_row, {2}).toInt(), 2);
    db().run_sql("drop table scratch");
    db().run_sql("create table scratch (extra integer, code integer primary key, name text)");
    EXPECT_EQ(db().run_sql(insert, {3, "C"}), 1);
    EXPECT_EQ(db().scalar(count, {0}).toInt(), 1);
    EXPECT_TRUE(db().scalar(whole_row, {3}).isNull());  // the first column is now `extra`
}

TEST_F(DataAccessTest, EmptyQueryIsEndOfFileAndErrorsCarrySqlstate)
{
    Recordset rs = db().open_query("select * from scratch where code = ?", {-1});
    EXPECT_TRUE(rs.eof());
    EXPECT_THROW(rs.value("name"), DbError);

    db().run_sql("insert into scratch values (1, 'a')");
    try {
        db().run_sql("insert into scratch values (1, 'b')");
        FAIL() << "duplicate key accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "23505");
        EXPECT_TRUE(e.transient());
    }
    try {
        db().run_sql("select * from no_such_table");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "42P01");
        EXPECT_FALSE(e.transient());
    }
}

TEST_F(DataAccessTest, RetryGivesUpAfterLimitWithNothingWrittenAndNoKeyGivenTwice)
{
    std::set<long long> keys;
    int calls = 0;
    const TxOutcome out = run_in_transaction(db(), retry_limit_stock_add, [&](Db& d) {
        ++calls;
        const long long key = take_row_key(d, "inv_code");
        keys.insert(key);
        d.run_sql("insert into scratch values (?, 'line')", {key});
        throw DbError("40001", "could not serialize access");  // a lasting transient failure
    });
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(calls, retry_limit_stock_add + 1);
    EXPECT_EQ(out.tries, retry_limit_stock_add + 1);
    EXPECT_EQ(out.sqlstate, "40001");
    EXPECT_EQ(keys.size(), size_t(calls));
    EXPECT_FALSE(keys.count(take_row_key(db(), "inv_code")));
    EXPECT_EQ(db().scalar("select count(*) from scratch").toInt(), 0);
    EXPECT_FALSE(db().in_transaction());
}

namespace {

// Ends the session `pid` as a restart of the server ends every session, and
// waits until it is gone.
void end_session(Db& db, int pid)
{
    ASSERT_TRUE(db.scalar("select pg_terminate_backend(?)", {pid}).toBool());
    ASSERT_TRUE(session_ended(db, pid));
}

}  // namespace

// A connection whose session the server ended stays lost and says so; one
// with a way back (the log-on's) opens again before its next statement,
// runs its `after` step there, and a transaction the loss cut short is
// tried again on the new connection.
TEST_F(DataAccessTest, ALostConnectionOpensAgainOnlyWhereItHasAWayBack)
{
    Db plain = file.open_another();
    end_session(db(), plain.backend_pid());
    for (int i = 0; i < 2; ++i) {
        try {
            plain.scalar("select 1");
            ADD_FAILURE() << "a statement ran on a connection whose session ended";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.connection_lost()) << e.what();
        }
        EXPECT_TRUE(plain.lost());
    }

    Db kept = file.open_another();
    int afters = 0;
    kept.reconnect_when_lost({{}, [&](Db& fresh) {
                                  ++afters;
                                  fresh.run_sql("set application_name = 'kept'");
                              }});
    const int first = kept.backend_pid();
    end_session(db(), first);
    EXPECT_EQ(kept.scalar("select current_setting('application_name')").toString(), "kept");
    EXPECT_FALSE(kept.lost());
    EXPECT_NE(kept.backend_pid(), first);
    EXPECT_EQ(afters, 1);

    int tries = 0;
    const TxOutcome out = run_in_transaction(kept, retry_limit_bill_edit, [&](Db& d) {
        d.run_sql("insert into scratch values (?, ?)", {++tries, "line"});
        if (tries == 1)
            end_session(db(), d.backend_pid());
        d.run_sql("update scratch set name = 'D''Souza' where code = ?", {tries});
    });
    EXPECT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(afters, 2);
    EXPECT_EQ(db().scalar("select string_agg(code || ' ' || name, ', ') from scratch").toString(), "2 D'Souza");
}

// Rows are read as the server sends them: a reading whose session ends
// midway, or whose statement fails at a later row, throws as the
// statement would have, by every read, and never ends as if the rows had.
TEST_F(DataAccessTest, AReadingCutShortFailsAndNeverEndsAsWhole)
{
    // More than the connection's buffers hold (some 150 MB): the server is
    // still sending when the session ends.
    const QString many = "select pg_catalog.generate_series(1, 20000000) as g";
    Db reader = file.open_another();
    const int pid = reader.backend_pid();
    long read = 0;
    try {
        for (Recordset rs = reader.open_query(many); !rs.eof(); rs.move_next())
            if (++read == 1000)
                end_session(db(), pid);
        ADD_FAILURE() << "the reading ended as whole after " << read << " rows";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.connection_lost()) << e.what();
        EXPECT_LT(read, 20000000);
    }
    EXPECT_TRUE(reader.lost());

    // A division by zero at row 1,00,001, after a lakh of rows sent.
    const QString failing = "select 100000 / (100001 - g) as q from generate_series(1, 200000) g";
    const struct {
        const char* label;
        std::function<void()> read;
    } reads[] = {
        {"a recordset",
         [&] {
             for (Recordset rs = db().open_query(failing); !rs.eof(); rs.move_next()) {
             }
         }},
        {"rows", [&] { db().rows(failing); }},
        {"rows with a bound value", [&] { db().rows(failing + " where g > ?", {0}); }},
        {"a value", [&] { db().scalar(failing); }},
        {"a value with a bound value", [&] { db().scalar(failing + " where g > ?", {0}); }},
    };
    for (const auto& r : reads) {
        try {
            r.read();
            ADD_FAILURE() << r.label << ": the reading ended as whole";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlstate(), "22012") << r.label << ": " << e.what();
        }
        EXPECT_FALSE(db().lost()) << r.label;
        EXPECT_EQ(db().scalar("select 'D''Souza'").toString(), "D'Souza") << r.label << ": the connection goes on";
    }
}

TEST_F(DataAccessTest, PermanentFailureStopsAtOnceAndTransientOneIsRetried)
{
    int calls = 0;
    TxOutcome out = run_in_transaction(db(), retry_limit_line_add, [&](Db& d) {
        ++calls;
        d.run_sql("insert into scratch values (null, 'x')");  // not-null violation: cannot succeed later
    });
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out.sqlstate, "23502");

    calls = 0;
    out = run_in_transaction(db(), retry_limit_bill_edit, [&](Db& d) {
        if (++calls < 3)
            throw DbError("40P01", "deadlock detected");
        d.run_sql("insert into scratch values (7, 'third try')");
    });
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.tries, 3);
    EXPECT_EQ(db().scalar("select name from scratch where code = 7").toString(), "third try");
}

TEST_F(DataAccessTest, CountersRowKeyIsRaisedValueDocumentNumberIsValueRead)
{
    db().run_sql("update sequences set inv_code = 41, vno = 500");
    const TxOutcome out = run_in_transaction(db(), 0, [&](Db& d) {
        EXPECT_EQ(take_row_key(d, "inv_code"), 42);
        EXPECT_EQ(take_doc_number(d, "vno"), 500);
    });
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(last_row_key(db(), "inv_code"), 42);
    EXPECT_EQ(db().scalar("select vno from sequences").toInt(), 501);
    EXPECT_THROW(take_doc_number(db(), "vno; delete from sequences"), DbError);
    EXPECT_THROW(take_row_key(db(), "vno"), DbError);
}

TEST_F(DataAccessTest, TwoWorkstationsTakingADocumentNumberAtOnceGetNAndNPlusOne)
{
    db().run_sql("update sequences set cash_bill_no = 17");
    // Workstation A takes a number and holds its transaction open;
    // workstation B must wait for A.
    long long first = -1;
    long long second = -1;
    TxOutcome out;
    const ConnParams p = file.params();
    EXPECT_TRUE(run_steps(db(), {on("a", p), on("b", p)},
                          {
                              {"a", "begin"},
                              {"a", [&](Db& own) { first = take_doc_number(own, "cash_bill_no"); }},
                              {"b",
                               [&](Db& own) {
                                   out = run_in_transaction(own, retry_limit_bill_save, [&](Db& d) {
                                       second = take_doc_number(d, "cash_bill_no");
                                   });
                               },
                               blocks("a")},
                              {"a", "commit"},
                          }));
    EXPECT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(first, 17);
    EXPECT_EQ(second, 18);
    EXPECT_EQ(db().scalar("select cash_bill_no from sequences").toInt(), 19);
}

TEST(Identifiers, OnlyPlainLowerCaseNamesAreAccepted)
{
    struct Case { const char* name; bool ok; };
    const Case cases[] = {{"demo", true},       {"tarvo_2010", true}, {"Demo", false}, {"1abc", false},
                          {"a\"; drop", false}, {"", false},          {"a b", false},  {"x-y", false}};
    for (const Case& c : cases)
        EXPECT_EQ(is_safe_identifier(c.name), c.ok) << c.name;
    EXPECT_EQ(quote_identifier("demo"), "\"demo\"");
    EXPECT_THROW(quote_identifier("x\"y"), DbError);
}

namespace {

// A server that answers every log-on with its own FATAL as it ends the
// session: a stop (57P01), or a restart after one of its processes crashed
// (57P02). Requests for encryption are answered "no".
class EndingServer {
public:
    EndingServer(const char* code, const char* words)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        ::listen(listener_, 4);
        port_ = ntohs(at.sin_port);
        std::string fields;
        for (const auto& [tag, text] : {std::pair{'S', "FATAL"}, {'V', "FATAL"}, {'C', code}, {'M', words}})
            fields += tag + std::string(text) + '\0';
        fields += '\0';
        const uint32_t length = htonl(uint32_t(4 + fields.size()));
        answer_ = std::string("E") + std::string(reinterpret_cast<const char*>(&length), 4) + fields;
        thread_ = std::thread([this] {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0)
                return;
            for (;;) {
                char head[8];
                if (::recv(c, head, 8, MSG_WAITALL) != 8)
                    break;
                uint32_t length = 0, request = 0;
                std::memcpy(&length, head, 4);
                std::memcpy(&request, head + 4, 4);
                std::string rest(ntohl(length) - 8, '\0');
                if (!rest.empty() && ::recv(c, rest.data(), rest.size(), MSG_WAITALL) != ssize_t(rest.size()))
                    break;
                if (ntohl(request) == 80877103u || ntohl(request) == 80877104u) {
                    ::send(c, "N", 1, 0);
                    continue;
                }
                ::send(c, answer_.data(), answer_.size(), 0);
                break;
            }
            ::close(c);
        });
    }
    ~EndingServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::string answer_;
    std::thread thread_;
};

}  // namespace

// A log-on the server ends with its own FATAL as it stops or restarts is
// a lost connection, with the server's code, as any other at work.
TEST(FailedConnect, TheServersStopAtLogOnIsALostConnection)
{
    const struct {
        const char* code;
        const char* words;
    } cases[] = {
        {"57P01", "terminating connection due to administrator command"},
        {"57P02", "terminating connection because of crash of another server process"},
    };
    for (const auto& c : cases) {
        EndingServer ending(c.code, c.words);
        ConnParams p = server_params();
        p.host = "127.0.0.1";
        p.port = ending.port();
        try {
            Db::open(p);
            ADD_FAILURE() << c.code << ": connected";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.connection_lost()) << e.what();
            EXPECT_EQ(e.sqlstate(), c.code) << e.what();
        }
    }
}

// A connect that fails is a lost connection when no server answered (a
// port nobody listens on: the server stopped or its disk full), and keeps
// the server's word when it answered (a password refused, no such data
// file): one code for the first, whoever asks.
TEST(FailedConnect, IsALostConnectionOnlyWhenNoServerAnswered)
{
    // A port of this computer nobody listens on: one just given up.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &size), 0);
    const int unused = ntohs(at.sin_port);
    ::close(probe);

    ConnParams nobody = server_params();
    nobody.host = "127.0.0.1";
    nobody.port = unused;
    ConnParams wrong_password = server_params();
    wrong_password.user = "tarvo_no_such_role";
    wrong_password.password = "O'Neil's";
    ConnParams no_database = server_params("tarvo_no_such_data_file");
    const struct {
        const char* label;
        ConnParams params;
        bool lost;
    } cases[] = {
        {"no server listening", nobody, true},
        {"a role the server refuses", wrong_password, false},
        {"a data file the server does not hold", no_database, false},
    };
    for (const auto& c : cases) {
        try {
            Db::open(c.params);
            ADD_FAILURE() << c.label << ": connected";
        } catch (const DbError& e) {
            EXPECT_EQ(e.connection_lost(), c.lost) << c.label << ": " << e.what();
            if (c.lost) {
                EXPECT_EQ(e.sqlstate(), connect_failed_state) << c.label;
            }
        }
    }
}
