// A plain web browser inside the main window ("Web" under Utilities), for
// looking things up without leaving the program. Keeps nothing between runs.
// Built on Qt WebEngine when the program is built with it; otherwise the
// window shows the address it was asked for without a page engine.
#pragma once

#include <QUrl>
#include <QWidget>

class QComboBox;
class QLabel;
class QTimer;
class QToolBar;

#ifdef TARVO_HAVE_WEBENGINE
class QWebEngineView;
#else
class QTextBrowser;
#endif

namespace tarvo {

class frmBrowser : public QWidget {
    Q_OBJECT
public:
    explicit frmBrowser(QWidget* parent = nullptr);

    // The address the address box starts with, and the home and search pages.
    static const char* const default_address;
    static const char* const home_page;
    static const char* const search_page;

    // Set before the window is shown to open at another address (no caller does today).
    QString start_address;

    QToolBar* tbToolBar;
    QWidget* picAddress;
    QLabel* lblAddress;
    QComboBox* cboAddress;
#ifdef TARVO_HAVE_WEBENGINE
    QWebEngineView* brwWebBrowser;
#else
    QTextBrowser* brwWebBrowser;
#endif
    QTimer* timTimer;

    bool busy() const
    {
        return busy_;
    }
    QString page_title() const;

public slots:
    void Form_Load();
    void tbToolBar_ButtonClick(const QString& key);
    void cboAddress_Click();
    void timTimer_Timer();
    void brwWebBrowser_DownloadComplete();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void go_to(const QString& address);
    bool loaded_ = false;
    bool busy_ = false;
    bool rearranging_ = false;  // on while the address list is being rearranged
};

}  // namespace tarvo
