-- The day queries of the sales conversion and the daily vouchers: a day's
-- saved cash bills and counter bills, and a day's numbered customer returns.
CREATE INDEX bills_cash_day ON bills (inv_date, cash_no) WHERE cash_no > 0;
CREATE INDEX bills_counter_day ON bills (inv_date, counter_no) WHERE counter_no <> 0;
CREATE INDEX inventory_cr_note_day ON inventory (vdate, cr_note_no) WHERE cr_note_no > 0;
