/*
 * Keeps one resizable paper size per printer in the installed print service and points the shared
 * state at the printer to use. The set_paper_form routines act on whatever printer_name holds, so
 * a printer has to be chosen first, by get_default_printer or by the caller. The size they store
 * is what paper_of_next_job later reads back for that printer. The forms live inside the service
 * object, so replacing it starts again with none.
 */
#include "printing.h"

#include "core/shared_state.h"

namespace tarvo {

namespace {

const QString form_name = "tarvo";

std::unique_ptr<PrintService>& installed()
{
    // Built on first use and returned by reference, so that install_print_service can swap the
    // pointer itself.
    static std::unique_ptr<PrintService> service;
    return service;
}

}  // namespace

bool PrintService::has_printer(const QString& printer)
{
    return !printer.isEmpty() && printers().contains(printer);
}

bool PrintService::add_form(const QString& printer, const QString& form, PaperForm size)
{
    if (!has_printer(printer))
        return false;
    // The entry may exist without any size, since set_default_form creates one too; hence the
    // check on the form and not on the printer.
    Forms& f = forms_[printer];
    if (f.sizes.count(form))
        return false;
    f.sizes[form] = size;
    return true;
}

bool PrintService::set_form(const QString& printer, const QString& form, PaperForm size)
{
    if (!has_printer(printer))
        return false;
    const auto p = forms_.find(printer);
    if (p == forms_.end() || !p->second.sizes.count(form))
        return false;
    p->second.sizes[form] = size;
    return true;
}

std::optional<PaperForm> PrintService::form(const QString& printer, const QString& form) const
{
    const auto p = forms_.find(printer);
    if (p == forms_.end())
        return std::nullopt;
    const auto f = p->second.sizes.find(form);
    if (f == p->second.sizes.end())
        return std::nullopt;
    return f->second;
}

QString PrintService::default_form(const QString& printer) const
{
    const auto p = forms_.find(printer);
    return p == forms_.end() ? QString() : p->second.default_form;
}

void PrintService::set_default_form(const QString& printer, const QString& form)
{
    // Unlike add_form, this takes any printer name and creates its entry when there is none.
    forms_[printer].default_form = form;
}

PrintService& print_service()
{
    std::unique_ptr<PrintService>& s = installed();
    // Installing a null service therefore brings the system's back at the next call.
    if (!s)
        s = make_system_print_service();
    return *s;
}

std::unique_ptr<PrintService> install_print_service(std::unique_ptr<PrintService> service)
{
    // Null when no service was used or installed before. References from print_service() last only
    // as long as the caller keeps the returned object.
    std::unique_ptr<PrintService> old = std::move(installed());
    installed() = std::move(service);
    return old;
}

void get_default_printer(SharedState& state)
{
    const QString name = print_service().default_printer();
    if (name.isEmpty()) {
        state.printer_name.clear();
        if (state.tell_missing_printer)
            state.ask("NO PRINTER FOUND", mb_ok, QString());
        return;
    }
    state.printer_name = name;
    state.paper_form = form_name;
}

void ready_printer(SharedState& state, bool for_printer, const std::function<void(SharedState&)>& paper)
{
    const bool tell = state.tell_missing_printer;
    // Can only silence the message, never turn it on against the caller's setting. It stays in
    // force while `paper` runs, because set_paper_form_a4 looks up the default printer again.
    state.tell_missing_printer = tell && for_printer;
    get_default_printer(state);
    if (paper)
        paper(state);
    state.tell_missing_printer = tell;
}

void tell_if_no_printer(SharedState& state)
{
    if (state.printer_name.isEmpty() && state.tell_missing_printer)
        state.ask("NO PRINTER FOUND", mb_ok, QString());
}

void set_paper_form(SharedState& state, PaperForm size)
{
    // As the spooler did: adding fails quietly when the form is there
    // already, and the resize takes effect all the same. A printer that
    // cannot be reached keeps whatever it had.
    PrintService& s = print_service();
    // After an 8x6 job, an 8x3 one finds the form there, so the add returns false and set_form
    // changes the height from 152400 to 76200.
    s.add_form(state.printer_name, form_name, paper_first_add);
    s.set_form(state.printer_name, form_name, size);
}

void set_paper_form_8x3(SharedState& state)
{
    set_paper_form(state, paper_8x3);
}
void set_paper_form_8x4(SharedState& state)
{
    set_paper_form(state, paper_8x4);
}
void set_paper_form_8x6(SharedState& state)
{
    set_paper_form(state, paper_8x6);
}
void set_paper_form_8x12(SharedState& state)
{
    set_paper_form(state, paper_8x12);
}
void set_paper_form_10x12(SharedState& state)
{
    set_paper_form(state, paper_10x12);
}
void set_paper_form_10x6(SharedState& state)
{
    set_paper_form(state, paper_10x6);
}
void set_paper_form_6x12(SharedState& state)
{
    set_paper_form(state, paper_6x12);
}
void set_paper_form_14x12(SharedState& state)
{
    set_paper_form(state, paper_14x12);
}
void install_paper_form(SharedState& state)
{
    set_paper_form(state, paper_install);
}

void set_paper_form_a4(SharedState& state)
{
    // Replaces any printer chosen earlier in printer_name.
    get_default_printer(state);
    set_paper_form(state, paper_a4);
}

int set_printer_form(const QString& printer, const QString& form)
{
    PrintService& s = print_service();
    if (!s.has_printer(printer))
        return 0;
    // A printer with no default form yields an empty name, which fails this test and so gets
    // `form`.
    if (s.default_form(printer).startsWith(form_name))
        return 0;
    s.set_default_form(printer, form);
    return 0;
}

void install_paper_form_on_every_printer(SharedState& state)
{
    for (const QString& p : print_service().printers()) {
        // After the loop printer_name holds the last printer listed, not the default one.
        state.printer_name = p;
        install_paper_form(state);
        set_printer_form(p, form_name);
    }
}

std::optional<PaperForm> paper_of_next_job(const QString& printer)
{
    return print_service().form(printer, form_name);
}

}  // namespace tarvo
