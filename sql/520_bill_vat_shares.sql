-- Each sale line's share of its document's VAT as the books take it, to
-- the paisa (core/vat_shares.h): its own VAT rounded, and on one line of
-- each class of the document the rounding's remainder too. A line's sale
-- value in the reports and the kept sums is its amount less this share
-- (sql/code/450_bill_sums.sql, `bill_line_sale`).
ALTER TABLE bills ADD COLUMN vat_share numeric(15,2);
