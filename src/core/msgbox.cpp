/*
 * Joins notices with their reasons and answers boxes from two queues, one for questions and one
 * for typed input. A surprise is noted in failures_ without stopping the run, so a test reads
 * failures() and script_done() afterwards.
 */
#include "msgbox.h"

namespace tarvo {

QString with_reason(const QString& text, const QString& reason)
{
    const QString why = reason.trimmed();
    return why.isEmpty() ? text : text + "\n" + why;
}

QString check_data_text(const QString& server_words)
{
    return with_reason("CHECK DATA", server_words);
}

int ScriptedMsgBox::show(const QString& prompt, int style, const QString& title)
{
    int answer;
    if (script_.empty()) {
        if (!lenient_)
            failures_.push_back("unexpected box: " + prompt);
        // The low three bits hold the buttons: 4 + 32 + 256 = 292, and 292 & 7 = 4, a yes/no box.
        const int buttons = style & 7;
        answer = (buttons == mb_yes_no || buttons == mb_yes_no_cancel) ? ans_yes : ans_ok;
    } else {
        // A differing prompt still uses up its entry.
        const Expect e = script_.front();
        script_.pop_front();
        if (!e.prompt.isEmpty() && e.prompt != prompt)
            failures_.push_back("expected box \"" + e.prompt + "\" but got \"" + prompt + "\"");
        answer = e.answer;
    }
    shown_.push_back({prompt, title, style, answer});
    return answer;
}

QString ScriptedMsgBox::input(const QString& prompt, const QString& title, const QString& default_text, bool* ok)
{
    // Style -1 marks an input box among the shown ones.
    shown_.push_back({prompt, title, -1, 0});
    if (inputs_.empty()) {
        if (!lenient_)
            failures_.push_back("unexpected input box: " + prompt);
        if (ok)
            *ok = true;
        return default_text;
    }
    const Expect e = inputs_.front();
    inputs_.pop_front();
    if (ok)
        *ok = e.answer == ans_ok;
    return e.prompt;
}

}  // namespace tarvo
