/*
 * Checks how the paper form routines pick a printer and which paper its next job gets. Each test
 * sets up a PrintToFiles with named printers and a default one, runs a routine on the shared
 * state, then asks paper_of_next_job, which gives nothing for a printer no routine has sized.
 */
#include "report/printing.h"
#include "core/shared_state.h"
#include "report_test_support.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The state points at the msg beside it, so a copy would still report to the original's message
// box.
struct PrintingState {
    ScriptedMsgBox msg;
    SharedState state;
    PrintingState() { state.msg = &msg; }
};

}  // namespace

TEST(report_paper_forms, RoutinesResizeTheFormOfTheNamedPrinter)
{
    PrintToFiles printers({"DOTMATRIX", "LASER"}, "DOTMATRIX");
    PrintingState s;
    get_default_printer(s.state);
    EXPECT_EQ(s.state.printer_name, "DOTMATRIX");
    EXPECT_EQ(s.state.paper_form, "tarvo");
    EXPECT_FALSE(paper_of_next_job("DOTMATRIX"));

    set_paper_form_8x3(s.state);  // adds the form, then sizes it
    EXPECT_EQ(paper_of_next_job("DOTMATRIX"), paper_8x3);
    set_paper_form_8x6(s.state);  // the add fails quietly, the resize still takes effect
    EXPECT_EQ(paper_of_next_job("DOTMATRIX"), paper_8x6);
    EXPECT_FALSE(paper_of_next_job("LASER"));

    // A printer the routines cannot reach keeps nothing.
    s.state.printer_name = "NOSUCH";
    set_paper_form_14x12(s.state);
    EXPECT_FALSE(paper_of_next_job("NOSUCH"));

    // The A4 form goes on the default printer whatever printer_name held.
    s.state.printer_name = "LASER";
    // Starts from LASER to show that the routine looks up the default printer again and overwrites
    // the name before it sizes the form.
    set_paper_form_a4(s.state);
    EXPECT_EQ(s.state.printer_name, "DOTMATRIX");
    EXPECT_EQ(paper_of_next_job("DOTMATRIX"), paper_a4);
    EXPECT_FALSE(paper_of_next_job("LASER"));
    EXPECT_TRUE(s.msg.shown().empty());
}

TEST(report_paper_forms, NoDefaultPrinterIsToldAndLeavesNoPrinter)
{
    PrintToFiles printers({"LASER"}, QString());
    PrintingState s;
    // Filled in beforehand, so the empty name below shows that the failed lookup cleared it.
    s.state.printer_name = "LASER";
    s.msg.expect("NO PRINTER FOUND");
    set_paper_form_a4(s.state);
    EXPECT_TRUE(s.state.printer_name.isEmpty());
    EXPECT_FALSE(paper_of_next_job("LASER"));
    ASSERT_EQ(s.msg.shown().size(), 1u);
    EXPECT_EQ(s.msg.shown()[0].title, QString());
    EXPECT_EQ(s.msg.shown()[0].style, mb_ok);
}

TEST(report_paper_forms, StartUpInstallsTheFormOnEveryPrinterAsItsDefault)
{
    PrintToFiles printers({"A", "B", "C"}, "A");
    PrintingState s;
    // C gets its own default form before the install; the loop below shows it still receives the
    // install paper, and only its default is left alone.
    printers.service().set_default_form("C", "tarvo-old");
    install_paper_form_on_every_printer(s.state);
    for (const char* p : {"A", "B", "C"}) EXPECT_EQ(paper_of_next_job(p), paper_install) << p;
    EXPECT_EQ(printers.service().default_form("A"), "tarvo");
    EXPECT_EQ(printers.service().default_form("B"), "tarvo");
    EXPECT_EQ(printers.service().default_form("C"), "tarvo-old");  // a name beginning with "tarvo" stays
    // An unknown printer gives 0 and no default form is recorded for it.
    EXPECT_EQ(set_printer_form("NOSUCH", "tarvo"), 0);
    EXPECT_EQ(printers.service().default_form("NOSUCH"), QString());
}
