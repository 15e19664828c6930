-- The credit note taken on a sale bill: the customer returns saved with it
-- (their `bills_code` is the bill's voucher number plus one), by the
-- bill's voucher number: the note's number and its amount, which the
-- bill's payable is less. A bill prints it in its foot, alone or in a
-- range of bills, by joining its lines' `vno` here.
CREATE VIEW bill_credit_notes AS
    SELECT i.bills_code - 1     AS vno,
           min(i.cr_note_no)    AS cr_note_no,
           sum(i.row_amt)       AS cr_note_amt
      FROM public.inventory i
     WHERE i.op = 2 AND i.cr_note_no > 0 AND i.bills_code > 1
     GROUP BY i.bills_code;
