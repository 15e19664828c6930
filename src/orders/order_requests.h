// "Items Added While Billing" (`ord_edit`): the order requests the bill
// screens raise in `req_ord_tbl`, given quantities and numbered together as
// one request order, reopened by number, deleted and printed.
#pragma once

#include "core/db.h"
#include "report/report.h"

#include <QStringList>
#include <vector>

namespace tarvo::orders {

namespace request_text {
inline const QString none = "NO RECORDS FOUND.";
inline const QString none_title = "TARVO :DATA NOT FOUND";
inline const QString ask_delete = "DELETE THIS PRODCUT?";
inline const QString delete_title = "TARV;";
inline const QString failed = "ERROR UPDATING.";
inline const QString busy_title = "TARVO : NETWORK MESSAGES";  // a request held elsewhere
inline const QString taken = "REQUEST ALREADY ORDERED ON OTHER COMPUTER. THE LIST WILL BE READ AGAIN.";
}  // namespace request_text

enum RequestColumn {
    req_code = 0,
    req_date,
    req_product,
    req_pack,
    req_qty,
    req_fqty,
    req_disc,
    req_cur_stk,
    req_mcode,
    request_column_count
};
QStringList request_headings();
QList<int> request_widths();  // layout units; 0 hides

using RequestRow = QStringList;  // the grid's nine cells

// The requests with no quantity yet; a request whose product is gone is left out.
std::vector<RequestRow> pending_requests(Db& db);
// The requests numbered `ord_no_ad`.
std::vector<RequestRow> requests_of_order(Db& db, int number);

struct RequestsSaved {
    enum Kind { saved, nothing, failed, empty, fractional, taken } kind = failed;
    int number = 0;
};
// Numbers the rows with a quantity: under `opened_no` (an opened request
// order), else under the next number; each request by its own key, and only
// while it is still pending (or in the order opened): a request another
// workstation put in an order meanwhile writes nothing (`taken`).
RequestsSaved save_requests(Db& db, const std::vector<RequestRow>& rows, int opened_no);

// Deletes the request `code1`. A request another workstation holds is
// waited for the connection's lock timeout, then left: the DbError of the
// lock timeout (55P03) names who holds it ("THE DATA FILE IS BUSY: …").
void delete_request(Db& db, long long code1);

// PRINT by the paper height chosen (0: 4 inch, 1: 6 inch, 2: 12 inch).
ReportRun request_print_run(int number, int paper_height, bool laser, bool screen);

}  // namespace tarvo::orders
