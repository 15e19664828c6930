// The bill screens on the main window while the data server is reached
// again: a product chosen while the connection is away is read once it
// stands, the keys typed meanwhile go nowhere and the product list they were
// typed into is emptied; then nothing on the screen names that product's
// batch, stock or colour.
#include "billing/forms/cashbill.h"
#include "billing/forms/counter.h"
#include "credit_fixture.h"
#include "credit_sales/forms/creditbill.h"
#include "main_window/forms/mdiform1.h"
#include "screen_kit/desk.h"
#include "support/focus.h"
#include "support/sessions.h"
#include "support/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace tarvo::credit_sales {
namespace {

using test::CreditBillTest;

class ProductAfterTheWait : public CreditBillTest {
protected:
    ProductAfterTheWait() : main(state)
    {
        msg.set_lenient(true);  // the window's and the bill's opening boxes are not what this test is about
        main.Timer2->stop();
        main.show();
        QApplication::setActiveWindow(&main);
        const QDate next_year(QDate::currentDate().year() + 1, 3, 1);
        // Paracetamol's 5 units lie below its minimum of 20; Calpol has no minimum.
        add_batch(db(), {.code = 61, .mcode = 7, .batch = "B12", .exp_dt = next_year, .units = 5});
        add_batch(db(), {.code = 62, .mcode = 8, .batch = "C1", .exp_dt = next_year, .units = 20, .rate = "45"});
    }

    MDIForm1 main;
};

TEST_F(ProductAfterTheWait, NothingOfTheProductStaysOnceItsListIsEmptied)
{
    using Maker = std::function<billing::SaleBillForm*()>;
    const auto rights = [](const QString&) { return true; };
    struct Case {
        const char* bill;
        Maker make;
    };
    const Case cases[] = {
        {"cash bill", [&] { return new billing::cashbill(state, rights); }},
        {"counter bill", [&] { return new billing::counter(state, rights); }},
        {"credit bill", [&] { return new creditbill(state, rights); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bill);
        billing::SaleBillForm* f = c.make();
        main.show_child(f);
        QApplication::processEvents();
        if (f->member().parts.check1 == billing::Check1Use::colour_change)
            f->Check1->setChecked(true);  // "Enable Color Change"
        QComboBox* products = f->line_entry().Combo_prod;
        products->setFocus();
        ASSERT_TRUE(tarvo::test::wait_until([products] { return products->hasFocus(); }));
        products->setCurrentIndex(products->findData(8));
        ASSERT_EQ(f->line_entry().lbl_code->text(), "62");
        const QColor plain = QApplication::palette().color(QPalette::Window);

        // The server restarts: the clerk's session is gone. He chooses
        // Paracetamol; its read waits for the connection, and he types on.
        const int pid = db().backend_pid();
        {
            Db other = file.open_another();
            ASSERT_TRUE(other.scalar("select pg_terminate_backend(?)", {pid}).toBool());
            ASSERT_TRUE(tarvo::test::session_ended(other, pid));
        }
        bool waited = false;
        db().reconnect_when_lost({[&] {
                                      waited = true;
                                      QTest::keyClick(products, Qt::Key_G);
                                  },
                                  {}});
        products->setCurrentIndex(products->findData(7));
        ASSERT_TRUE(waited) << "the read met no lost connection";
        EXPECT_TRUE(tarvo::test::wait_until([products] { return products->currentIndex() < 0; }))
            << "the list the keys were lost in still names " << products->currentText().toStdString();
        tarvo::test::settle();
        EXPECT_EQ(f->line_entry().lbl_code->text(), "") << "a batch of the product before";
        EXPECT_EQ(f->line_entry().lbl_qty->text(), "") << "the stock of the product before";
        if (f->member().parts.min_stock) {
            EXPECT_EQ(f->line_entry().txt_stk->text(), "") << "the minimum of the product before";
            EXPECT_EQ(f->palette().color(QPalette::Window), plain) << "the low-stock colour of the product before";
        }
        db().reconnect_when_lost({});
        f->bill_slots() = billing::BillSlots{};
        Desk::close_child(f);
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace tarvo::credit_sales
