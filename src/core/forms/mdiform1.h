// The main window: an MDI frame that every other screen opens inside.
#pragma once

#include <QMainWindow>

class QMdiArea;

namespace tarvo {

struct SharedState;

class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(SharedState& state, QWidget* parent = nullptr);
    QMdiArea* mdi() const { return mdi_; }
    SharedState& state() { return state_; }

    // Shows `form` as a child of the window, or brings it forward when it is
    // already open there.
    void show_child(QWidget* form);

private:
    SharedState& state_;
    QMdiArea* mdi_;
};

}  // namespace tarvo
