/*
 * Builds the main window's frame around a central MDI area, in which a form that is already open
 * is brought forward instead of being wrapped again.
 */
#include "mdiform1.h"

#include "core/shared_state.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

namespace tarvo {

MDIForm1::MDIForm1(SharedState& state, QWidget* parent) : QMainWindow(parent), state_(state), mdi_(new QMdiArea(this))
{
    setObjectName("MDIForm1");
    mdi_->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(mdi_);
    // Title and status text are read from the state once, here; later changes to it do not show.
    QString caption = "TARVO";
    if (!state_.company_name.isEmpty())
        caption += " - " + state_.company_name;
    if (!state_.datafile.isEmpty())
        caption += " [" + state_.datafile + "]";
    setWindowTitle(caption);
    statusBar()->showMessage(state_.user_name.isEmpty() ? QString() : "User : " + state_.user_name);
    resize(1024, 740);
}

void MDIForm1::show_child(QWidget* form)
{
    // Matched by pointer, so another instance of the same form class gets its own subwindow.
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (w->widget() == form) {
            w->showNormal();
            mdi_->setActiveSubWindow(w);
            return;
        }
    }
    QMdiSubWindow* w = mdi_->addSubWindow(form);
    w->move(0, 0);  // forms open at the top left of the main window
    w->show();
    mdi_->setActiveSubWindow(w);
}

}  // namespace tarvo
