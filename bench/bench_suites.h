// The groups of benchmarks, each registered by main in this order. A new
// group is a file with its register_… function, declared here, listed in
// CMakeLists.txt and called from main.
#pragma once

namespace tarvo::bench {

void register_search();    // product search per keystroke, similar names, the screen's list
void register_stock_in();  // a purchase line's ADD, MODIFY, DELETE; a purchase's SAVE
void register_returns();   // a credit-note line's ADD; a credit note's SAVE; the unaccounted purchases
void register_logon();     // GO on the log-on form to the main window shown
void register_billing();   // the cash bill's product choice, drawn
void register_credit_sales();  // a credit-bill line's ADD; the credit bill's product choice, drawn
void register_vouchers();  // a receipt's open bills, line ADD, AUTO ADJUST and a payment over 20 bills;
                           // contra views; the voucher list
void register_account_reports();  // trial balance, cash book, ledger print and zoom, VAT registers and summary; a ledger print to PDF
void register_orders();    // the order screen's gathering and quantities for every product
void register_reports();   // the stock reports, SHOW to the laid-out document
void register_workstations();  // workstations selling at once: SAVE and whole bills, bills a second

}  // namespace tarvo::bench
