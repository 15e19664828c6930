// Every question and notice of every screen goes through one MsgBox.
// The program shows real dialogs (QtMsgBox in core/forms); tests use
// ScriptedMsgBox, which answers from a script and records what was shown.
#pragma once

#include <QString>
#include <deque>
#include <vector>

namespace tarvo {

// Answers, as the screens test them.
enum MsgAnswer { ans_ok = 1, ans_cancel = 2, ans_yes = 6, ans_no = 7 };

// Styles: buttons + icon + default button, added together as the screens write them.
enum MsgStyle {
    mb_ok = 0, mb_ok_cancel = 1, mb_yes_no_cancel = 3, mb_yes_no = 4,
    mb_critical = 16, mb_question = 32, mb_exclamation = 48, mb_information = 64,
    mb_default2 = 256,
};

// A message that says what went wrong and why: the system's own text as the
// screens have always shown it, and beneath it, on a line of its own, the
// reason (the data server's words for a write it refused, or what to do).
// No reason, no second line.
QString with_reason(const QString& text, const QString& reason);
// "CHECK DATA" after a write the data file refused, with the server's words.
QString check_data_text(const QString& server_words);

struct ShownBox {
    QString prompt;
    QString title;
    int style = 0;
    int answer = 0;
};

class MsgBox {
public:
    virtual ~MsgBox() = default;
    // Shows the box and returns the answer (ans_ok … ans_no).
    virtual int show(const QString& prompt, int style, const QString& title) = 0;
    // An input box ("TYPE REVISED QUANTITY"); `ok` false on Cancel.
    virtual QString input(const QString& prompt, const QString& title, const QString& default_text, bool* ok) = 0;
    // A masked input box (a password): the typed text is not shown, and no
    // default is offered. A box without a masked form answers as input().
    virtual QString password(const QString& prompt, const QString& title, bool* ok)
    {
        return input(prompt, title, QString(), ok);
    }
};

// Test double. Each expected box is queued with its answer; a box that was
// not expected, or whose prompt differs, is recorded as a failure.
class ScriptedMsgBox : public MsgBox {
public:
    struct Expect {
        QString prompt;   // empty: any prompt
        int answer = ans_ok;
    };
    void expect(const QString& prompt, int answer = ans_ok) { script_.push_back({prompt, answer}); }
    void expect_input(const QString& text, bool ok = true) { inputs_.push_back({text, ok ? ans_ok : ans_cancel}); }
    // When on, boxes beyond the script are answered OK/Yes-by-default without failing.
    void set_lenient(bool on) { lenient_ = on; }

    int show(const QString& prompt, int style, const QString& title) override;
    QString input(const QString& prompt, const QString& title, const QString& default_text, bool* ok) override;

    const std::vector<ShownBox>& shown() const { return shown_; }
    const std::vector<QString>& failures() const { return failures_; }
    bool script_done() const { return script_.empty() && inputs_.empty(); }
    QString last_prompt() const { return shown_.empty() ? QString() : shown_.back().prompt; }
    void clear() { shown_.clear(); failures_.clear(); script_.clear(); inputs_.clear(); }

private:
    std::deque<Expect> script_;
    std::deque<Expect> inputs_;  // prompt field holds the text to return
    std::vector<ShownBox> shown_;
    std::vector<QString> failures_;
    bool lenient_ = false;
};

}  // namespace tarvo
