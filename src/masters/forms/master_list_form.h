// A form that prints one of a master's lists: a frame of options, one per
// list, a frame "&Display Mode" with the screen layout, the draft print and
// the draft preview, and "&SHOW".
#pragma once

#include "list_printing.h"
#include "screen_kit/master_form.h"
#include "masters/list_choices.h"

class QRadioButton;

namespace tarvo::masters {

class MasterListForm : public MasterForm {
    Q_OBJECT
public:
    MasterListForm(SharedState& state, const QString& name, const QString& caption, KeyFilter filter,
                   const QString& frame_caption, const QString& folder, const std::vector<ListChoice>& lists,
                   QWidget* parent = nullptr);

    QRadioButton* option(const QString& control) const;
    QRadioButton* Optscr;   // Screen / Inkjet / Laser
    QRadioButton* Optprt;   // Draft Print
    QRadioButton* Optprv;   // Draft Preview
    QPushButton* Command1;  // SHOW

    // The preview window of these lists lets the user drill down.
    void set_drill_down(bool on) { drill_down_ = on; }
    // What the last SHOW printed.
    const ReportResult& last_result() const { return last_; }

public slots:
    void Command1_Click();

private:
    QString folder_;
    const std::vector<ListChoice>& lists_;
    std::vector<QRadioButton*> options_;
    bool drill_down_ = false;
    ReportResult last_;
};

}  // namespace tarvo::masters
