// The bill screens on the main window by their frames' keys: Alt with a
// frame's digit always goes to the frame's first control, whichever of its
// controls had the focus last.
#include "billing/forms/cashbill.h"
#include "support/focus.h"
#include "billing/forms/counter.h"
#include "credit_fixture.h"
#include "main_window/forms/mdiform1.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tarvo::credit_sales {
namespace {

using test::CreditBillTest;

class BillFrameKeys : public CreditBillTest {
protected:
    BillFrameKeys() : main(state)
    {
        msg.set_lenient(true);  // the window's and the bill's opening boxes are not what these tests are about
        main.Timer2->stop();
        main.show();
        QApplication::setActiveWindow(&main);
    }

    template <class Form>
    Form* open()
    {
        auto* f = new Form(state, [](const QString&) { return true; });
        main.show_child(f);
        QApplication::processEvents();
        return f;
    }

    static bool focus_to(QWidget* w)
    {
        w->setFocus();
        return QTest::qWaitFor([w] { return w->hasFocus(); }, tarvo::test::state_wait_ms);
    }

    MDIForm1 main;
};

TEST_F(BillFrameKeys, AltWithAFramesDigitGoesToItsFirstControlEveryTime)
{
    struct Case {
        const char* bill;
        billing::SaleBillForm* form;
    };
    for (const Case c : {Case{"cash bill", open<billing::cashbill>()}, Case{"counter bill", open<billing::counter>()}}) {
        SCOPED_TRACE(c.bill);
        billing::SaleBillForm& f = *c.form;
        main.show_child(&f);
        QApplication::processEvents();
        for (int time = 1; time <= 3; ++time) {
            SCOPED_TRACE(time);
            // From the doctor's address of the same frame, and from the product.
            QWidget* doctor = f.party().txt_doc_adr;
            ASSERT_TRUE(focus_to(doctor));
            QTest::keyClick(doctor, Qt::Key_2, Qt::AltModifier);
            EXPECT_TRUE(tarvo::test::has_focus(f.party().combo_cust));
            ASSERT_TRUE(focus_to(f.line_entry().Combo_prod));
            QTest::keyClick(f.line_entry().Combo_prod, Qt::Key_2, Qt::AltModifier);
            EXPECT_TRUE(tarvo::test::has_focus(f.party().combo_cust));
        }
        // Alt+1 from the customer list: what is typed then chooses a
        // product, not the customer.
        QComboBox* customers = f.party().combo_cust;
        ASSERT_TRUE(focus_to(customers));
        const int customer = customers->currentIndex();
        QTest::keyClick(customers, Qt::Key_1, Qt::AltModifier);
        EXPECT_TRUE(tarvo::test::has_focus(f.line_entry().Combo_prod));
        EXPECT_EQ(customers->currentIndex(), customer);
    }
}


// A walk-in patient: from the customer list, with no customer chosen, one
// Tab reaches the patient's name.
TEST_F(BillFrameKeys, TabFromTheCustomerListReachesThePatientsNameInOnePress)
{
    for (billing::SaleBillForm* f : std::initializer_list<billing::SaleBillForm*>{open<billing::cashbill>(),
                                                                                 open<billing::counter>()}) {
        SCOPED_TRACE(f->objectName().toStdString());
        main.show_child(f);
        QApplication::processEvents();
        QComboBox* customers = f->party().combo_cust;
        customers->setCurrentIndex(-1);
        ASSERT_TRUE(focus_to(customers));
        QTest::keyClick(customers, Qt::Key_Tab);
        QLineEdit* name = f->party().txt_adr1;
        EXPECT_TRUE(QTest::qWaitFor([name] { return name->hasFocus(); }, tarvo::test::state_wait_ms))
            << "the keys went to " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    }
}

}  // namespace
}  // namespace tarvo::credit_sales
