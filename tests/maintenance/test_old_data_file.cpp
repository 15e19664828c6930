/*
 * Checks how an older data file is read through two command-line programs, how their exported text
 * is parsed, and how the wanted columns are staged in temporary tables. Small shell scripts stand
 * in for the programs and write down the arguments they get, so only one test needs a real file,
 * and it skips itself without one. The staging tests put canned tables into `old`, call `stage`,
 * then query the `pg_temp.old_` tables. Temporary tables belong to one session, so those queries
 * must use the connection that staged them.
 */
#include "old_file_fixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class OldDataFileTest : public OldFileTest {};

// A stand-in for an mdbtools program: records its arguments, one a line,
// in the file `TARVO_TEST_ARGS` names, and prints `output`.
QString fake_program(const QTemporaryDir& dir, const QString& name, const QString& output)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // `output` becomes the format of the shell's printf, so callers pass a backslash and n for a
    // line break, and it must hold no single quote or percent sign. The record file is written
    // afresh on each run.
    f.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$TARVO_TEST_ARGS\"\nprintf '" +
             output + "'\n")
                .toUtf8());
    // Closed before it is run: the text must have left the buffer, and Linux refuses to execute a
    // file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The script ends each argument with a line break, so the split leaves one empty text at the end,
// which is dropped. An argument that is itself empty survives.
QStringList recorded_arguments(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

TEST(MdbExportText, QuotesCommasLineBreaksAndEmptyFields)
{
    // The header ends in CR LF and the rows in LF. The line break inside the quoted note must not
    // end the row.
    const OldTable t = parse_mdb_export(
        "code,name,note,amount\r\n"
        "1,\"A, \"\"B\"\"\",\"line one\nline two\",\n"
        "2,\"\",,12.5\n"
        "3,\"C\",\"-\",7");
    EXPECT_EQ(t.columns, (QStringList{"code", "name", "note", "amount"}));
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0][1], "A, \"B\"");
    EXPECT_EQ(t.rows[0][2], "line one\nline two");
    EXPECT_TRUE(t.rows[0][3].isNull()) << "an empty unquoted field is the file's null";
    EXPECT_FALSE(t.rows[1][1].isNull()) << "an empty quoted field is an empty text";
    EXPECT_TRUE(t.rows[1][1].isEmpty());
    EXPECT_TRUE(t.rows[1][2].isNull());
    EXPECT_EQ(t.rows[1][3], "12.5");
    EXPECT_EQ(t.rows[2][3], "7") << "the last line needs no line break";
    // A quote still open at the end of the text is an error, not a shortened row.
    EXPECT_THROW(parse_mdb_export("a\n\"open"), DbError);
}

TEST(MdbToolsReaderTest, ThePathIsOneArgumentWhateverItHolds)
{
    QTemporaryDir dir;
    const QString args = dir.filePath("args.txt");
    qputenv("TARVO_TEST_ARGS", args.toUtf8());
    // A shell would split this path at its blanks and end the command at the semicolon. Coming
    // back as a single recorded line, it was passed on untouched.
    const QString path = dir.filePath("old data's \"file\" ; rm x.mdb");
    QFile(path).open(QIODevice::WriteOnly);

    MdbToolsReader reader;
    reader.tables_program = fake_program(dir, "tables", "category\\nledger_Acts\\n");
    EXPECT_EQ(reader.tables(path), (QStringList{"category", "ledger_Acts"}));
    EXPECT_EQ(recorded_arguments(args), (QStringList{"-1", path}));

    reader.export_program = fake_program(dir, "export", "code\\n1\\n");
    EXPECT_EQ(reader.export_table(path, "ledger_Acts"), "code\n1\n");
    const QStringList a = recorded_arguments(args);
    ASSERT_GE(a.size(), 2);
    // Only the last two arguments have a fixed place, the path and then the table.
    EXPECT_EQ(a.mid(a.size() - 2), (QStringList{path, "ledger_Acts"}));
    EXPECT_TRUE(a.contains("%Y-%m-%d %H:%M:%S")) << "dates come as ISO dates";
}

TEST(MdbToolsReaderTest, AMissingProgramOrFileIsSaidPlainly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.mdb");
    // The file exists, so the missing program is the only thing that can fail here.
    QFile(path).open(QIODevice::WriteOnly);
    MdbToolsReader reader;
    reader.export_program = dir.filePath("no-such-mdb-export");
    try {
        reader.export_table(path, "bills");
        FAIL() << "no program";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("COULD NOT BE STARTED")) << e.message().toStdString();
    }
    // `tables_program` keeps its default, so the missing file must be named whether or not that
    // program is installed.
    try {
        reader.tables(dir.filePath("missing.mdb"));
        FAIL() << "no file";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith("FILE NOT FOUND")) << e.message().toStdString();
    }
}

TEST(MdbToolsReaderTest, ARealOlderFileWhenOneIsGiven)
{
    // No Jet file can be written on this system; a file given through
    // TARVO_OLD_MDB_FIXTURE is read with the real programs.
    const QString path = qEnvironmentVariable("TARVO_OLD_MDB_FIXTURE");
    if (path.isEmpty() || !QFile::exists(path))
        GTEST_SKIP() << "no older data file given (TARVO_OLD_MDB_FIXTURE)";
    MdbToolsReader reader;
    const QStringList tables = reader.tables(path);
    ASSERT_FALSE(tables.isEmpty());
    EXPECT_FALSE(parse_mdb_export(reader.export_table(path, tables.first())).columns.isEmpty());
}

TEST_F(OldDataFileTest, TablesAndColumnsAreMatchedWithoutRegardToCase)
{
    // The second row's empty unquoted name must arrive as null, while the blanks around Pune are
    // kept as they are.
    old.set("ledger_Acts", "CODE,Name,CITY,extra", {"52,\"A\",\" Pune \",1", "53,,,2"});
    stage({{"ledger_acts", {"code", "name", "city"}}});
    EXPECT_EQ(count("select count(*) from pg_temp.old_ledger_acts"), 2);
    EXPECT_EQ(text("select city from pg_temp.old_ledger_acts where staging_row = 1"), " Pune ");
    EXPECT_TRUE(db().scalar("select name from pg_temp.old_ledger_acts where code = '53'").isNull());

    // The next tool reads other columns of the same table: staged anew.
    stage({{"ledger_acts", {"code", "extra"}}});
    EXPECT_EQ(
        text(
            "select string_agg(code || ':' || extra, ',' order by staging_row) from pg_temp.old_ledger_acts"),
        "52:1,53:2");
}

TEST_F(OldDataFileTest, AFileLackingATableOrColumnStagesNothing)
{
    old.set("inventory", "counter,bar_code", {"1,900"});
    old.set("category", "code,name");
    // The first case lacks a column, the second a whole table. Both also ask for category, which
    // is there, so staging table by table without a check beforehand would leave it behind.
    for (const OldFileNeeds& needs :
         {OldFileNeeds{{"category", {"code"}}, {"inventory", {"counter", "mcode"}}},
          OldFileNeeds{{"category", {"code"}}, {"doctors", {"doctors"}}}}) {
        try {
            stage(needs);
            FAIL() << "staged";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains("MCODE") || e.message().contains("DOCTORS"))
                << e.message().toStdString();
        }
        // to_regclass gives null for a table that does not exist, where a plain select would fail.
        EXPECT_TRUE(db().scalar("select to_regclass('pg_temp.old_category')").isNull());
    }
}
