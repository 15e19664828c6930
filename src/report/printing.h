// Printers and paper forms. Bills and reports print on continuous
// stationery of several heights and on A4: one paper form named "tarvo" is
// kept per printer and resized just before each job to the size of the
// document about to print; the next job on that printer gets that page size.
//
// The forms live in the program's print service, never in the system's
// printer settings: CUPS queues and their defaults are left as they are.
#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QPagedPaintDevice;

namespace tarvo {

struct SharedState;

// A paper size in thousandths of a millimetre (width × height).
struct PaperForm {
    int width = 0;
    int height = 0;
    QSizeF mm() const { return QSizeF(width / 1000.0, height / 1000.0); }
    bool operator==(const PaperForm&) const = default;
};

inline constexpr PaperForm paper_8x3{215600, 76200};
inline constexpr PaperForm paper_8x4{215600, 101600};
inline constexpr PaperForm paper_8x6{215600, 152400};
inline constexpr PaperForm paper_8x12{215600, 304800};
inline constexpr PaperForm paper_10x12{253700, 304800};
inline constexpr PaperForm paper_10x6{253700, 152400};
inline constexpr PaperForm paper_6x12{152100, 304800};
inline constexpr PaperForm paper_14x12{355300, 304800};
inline constexpr PaperForm paper_a4{210000, 297000};
inline constexpr PaperForm paper_install{155600, 151600};
// The size a form is first added with, before it is resized.
inline constexpr PaperForm paper_first_add{100100, 100100};

// The workstation's printers, as the system's print service (CUPS through
// Qt) lists them, and the program's paper forms on each.
class PrintService {
public:
    virtual ~PrintService() = default;
    virtual QString default_printer() = 0;  // empty when there is none
    virtual QStringList printers() = 0;
    // One job on `printer` with pages of `page`; `paint` draws every page on
    // the device it is given. False when the printer refused the job.
    virtual bool print_job(const QString& printer, const QString& job_name, const PaperForm& page,
                           const std::function<void(QPagedPaintDevice&)>& paint) = 0;

    bool has_printer(const QString& printer);
    // Adds a form to a printer; false when the printer is unknown or has a
    // form of that name already.
    bool add_form(const QString& printer, const QString& form, PaperForm size);
    // Resizes a printer's form; false when the printer or the form is unknown.
    bool set_form(const QString& printer, const QString& form, PaperForm size);
    std::optional<PaperForm> form(const QString& printer, const QString& form) const;
    QString default_form(const QString& printer) const;
    void set_default_form(const QString& printer, const QString& form);

private:
    struct Forms {
        std::map<QString, PaperForm> sizes;
        QString default_form;
    };
    std::map<QString, Forms> forms_;
};

// The print service of this run: the system's unless another was installed.
// It stands for the workstation's printers, which are one for the whole
// program, so it is not part of the shared state of a log-on.
PrintService& print_service();
// Puts another print service in place (tests, printing to files); returns the
// one it replaces. Forms set on the old one do not carry over.
std::unique_ptr<PrintService> install_print_service(std::unique_ptr<PrintService> service);
// The system's print service; provided by the report engine.
std::unique_ptr<PrintService> make_system_print_service();

// Sets `printer_name` to the default printer; without one shows "NO PRINTER
// FOUND" (unless `tell_missing_printer` is off) and leaves `printer_name`
// empty. It says no more: previews and files still open without a printer.
void get_default_printer(SharedState& state);

// The default printer and the job's paper form on it, for a job that goes to
// the printer when `for_printer`, else to a preview or a file: only a job for
// the printer is told that there is none.
void ready_printer(SharedState& state, bool for_printer, const std::function<void(SharedState&)>& paper = {});
// After a question sent a job readied for a preview to the printer after all:
// tells "NO PRINTER FOUND" when there is none.
void tell_if_no_printer(SharedState& state);

// Put the form "tarvo" of the routine's size on the printer `printer_name`
// (set_paper_form_a4 first reads the default printer).
void set_paper_form_8x3(SharedState& state);
void set_paper_form_8x4(SharedState& state);
void set_paper_form_8x6(SharedState& state);
void set_paper_form_8x12(SharedState& state);
void set_paper_form_10x12(SharedState& state);
void set_paper_form_10x6(SharedState& state);
void set_paper_form_6x12(SharedState& state);
void set_paper_form_14x12(SharedState& state);
void set_paper_form_a4(SharedState& state);
void install_paper_form(SharedState& state);
void set_paper_form(SharedState& state, PaperForm size);

// Makes `form` the printer's default form unless its default form's name
// already begins with "tarvo"; always returns 0.
int set_printer_form(const QString& printer, const QString& form);

// Start-up: the form "tarvo" on every printer, made each printer's default.
void install_paper_form_on_every_printer(SharedState& state);

// The page size the next job on `printer` gets: its form "tarvo", when set.
std::optional<PaperForm> paper_of_next_job(const QString& printer);

}  // namespace tarvo
