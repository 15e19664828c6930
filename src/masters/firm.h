// The firm's own particulars: the single `super` row's name, tax numbers,
// address, contact numbers, drug licences, jurisdiction and wishes, which
// name the firm on bills, reports and the data-file list. The financial
// year and the tax regime of the same row are not touched here.
#pragma once

#include "core/master_pattern.h"

#include <QMap>
#include <optional>
#include <vector>

namespace tarvo::masters {

namespace firm_text {
inline const QString saved = "MASTER'S INFORMATION SAVED.";
inline const QString title_saved = "TARVO";
inline const QString title_critical = " TARVO : CRITICAL ERROR";
QString error_on_open();  // "ERROR IN DATABASE. CONTACT KALMIR ON " and the number
inline const QString error_on_save = "ERROR IN DATABASE. CONTACT KALMIR.";
inline const QString save_help = "Press Space / Enter to save records .";
}  // namespace firm_text

// A box of the screen: its control, label, column, limit and help text.
struct FirmField {
    QString control;
    QString label;
    QString column;
    int max_len = 0;
    QString help;
};

// The boxes in the order the screen offers them; the firm name first.
const std::vector<FirmField>& firm_fields();

// Texts by column.
using FirmParticulars = QMap<QString, QString>;

// The row's particulars; nothing when the data file has no `super` row.
std::optional<FirmParticulars> read_firm(Db& db);

// The firm name box must hold at least one character (blanks pass and
// are saved as an empty name).
std::optional<Refusal> check_firm(const FirmParticulars& typed);

struct FirmSave {
    enum Kind { saved, no_row, failed };
    Kind kind = failed;
    TxOutcome tx;
};

// Writes every particular trimmed, an empty one as "-" (the name as it is,
// trimmed), in one transaction tried again after a transient failure.
FirmSave save_firm(Db& db, const FirmParticulars& typed);

}  // namespace tarvo::masters
