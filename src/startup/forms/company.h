// "Select / Create Company": an earlier data-file list that nothing opens
// any more; the start form does its work. Kept small: the list and the
// choice for log-on.
#pragma once

#include "startup_hooks.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace tarvo {

struct SharedState;
class frmLogin;

class Company : public QWidget {
    Q_OBJECT
public:
    Company(SharedState& state, StartupHooks hooks, QWidget* parent = nullptr);

    QTableWidget* g;  // data file (hidden), "Data File Name", "Financial Year"
    QLabel* Label1;   // "Loading  Company.  Please  Wait  ..."

public slots:
    void Form_Load();
    void g_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose();

    SharedState& state_;
    StartupHooks hooks_;
    bool chosen_ = false;
    QPointer<frmLogin> login_;
};

}  // namespace tarvo
