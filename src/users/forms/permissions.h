// "USER PERMISSIONS": one user's menus as the main window's menu tree, each
// allowed or denied, toggled by a double click and stored at once.
#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace tarvo {
struct SharedState;
}

namespace tarvo::users {

class permissions : public QWidget {
    Q_OBJECT
public:
    explicit permissions(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo1;      // the user
    QPushButton* Command1;  // Get Details
    QPushButton* Command2;  // Deny All
    QPushButton* Command3;  // Allow All
    QTableWidget* g1;

    void Form_Load();

public slots:
    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void g1_DblClick(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc closes the screen, as it closes the others.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool guarded(const std::function<void()>& body);

    SharedState& state_;
};

}  // namespace tarvo::users
