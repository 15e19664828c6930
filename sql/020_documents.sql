-- Documents (bill lines, stock-in rows, day book, outstandings) and the
-- purchase-order tables. The first 56 columns of `bills` and `inventory`
-- stand in the order that the positional copies of the service tools rely
-- on; columns after them may come in any order.

-- One row per line of a sale bill (op 1 counter, 2 cash, 3 credit) or of a
-- supplier debit note (op 10). The effective prices and the landed costs are
-- filled by the triggers (see 050_triggers_stock.sql).
CREATE TABLE bills (
    code                  bigint PRIMARY KEY,
    cash_no               integer DEFAULT 0,
    credit_no             integer DEFAULT 0,
    counter_no            integer DEFAULT 0,
    debit_no              integer DEFAULT 0,
    inv_date              date DEFAULT current_date,
    cuscode               text DEFAULT '0',
    mcode                 integer DEFAULT 0,
    batch                 text DEFAULT '-',
    exp_dt                date,
    sqty                  integer DEFAULT 0,
    rate                  numeric(15,4) DEFAULT 0,
    mrp                   numeric(15,4) DEFAULT 0,
    disc                  numeric(10,2) DEFAULT 0,
    mrp_in                numeric(15,4) DEFAULT 0,
    invt_ref              bigint DEFAULT 0,
    tax_act               integer DEFAULT 0,
    tax_rate              numeric(10,2) DEFAULT 0,
    sale_act              integer DEFAULT 0,
    op                    smallint DEFAULT 0,
    modify                integer DEFAULT 0,
    vno                   integer DEFAULT 0,
    del_boy               integer DEFAULT 0,
    sales_boy             integer DEFAULT 0,
    userid                integer DEFAULT 0,
    time_stamp            timestamp DEFAULT now(),
    checked               smallint DEFAULT 0,
    tax_type              smallint DEFAULT 0,
    convert               smallint DEFAULT 0,
    cust_name             text DEFAULT '-',
    tag                   text DEFAULT '-',
    disc_4                numeric(15,4) DEFAULT 0,
    disc_12               numeric(15,4) DEFAULT 0,
    disc_0                numeric(15,4) DEFAULT 0,
    vat4_amt              numeric(15,4) DEFAULT 0,
    vat12_amt             numeric(15,4) DEFAULT 0,
    incl                  smallint DEFAULT 0,
    link                  integer DEFAULT 0,
    stk_status            smallint DEFAULT 0,
    eff_sal_price_no_tax  numeric(15,4) DEFAULT 0,
    eff_sal_price_tax     numeric(15,4) DEFAULT 0,
    tax_col_on            numeric(15,4) DEFAULT 0,
    l_cost_no_tax         numeric(15,4) DEFAULT 0,
    l_cost_tax            numeric(15,4) DEFAULT 0,
    un_acc                smallint DEFAULT 0,
    unsaved               smallint DEFAULT 0,
    instance              integer DEFAULT 0,
    sale4_amt             numeric(15,4) DEFAULT 0,
    sale12_amt            numeric(15,4) DEFAULT 0,
    sale0_amt             numeric(15,4) DEFAULT 0,
    cur_user              integer DEFAULT 0,
    inv_type              smallint DEFAULT 0,
    doc_name              text DEFAULT '-',
    doc_code              bigint DEFAULT 0,
    cust_adr1             text DEFAULT '-',
    cust_adr2             text DEFAULT '-',
    row_amt               numeric(15,2) DEFAULT 0,
    doc_adr               text DEFAULT '-',
    cust_ph               text DEFAULT '-',
    cust_city             text DEFAULT '-',
    transfer              smallint DEFAULT 0,
    inv_no_cash           integer DEFAULT 0,
    inv_no_credit         integer DEFAULT 0,
    ca_sale               smallint DEFAULT 0,
    -- A draft line of a saved bill under modification: that bill's number
    -- (0 for a line of a new bill), and the units of the saved line it
    -- stands for, whose stock the saved line still holds (see
    -- bills_units_taken, 050_triggers_stock.sql).
    saved_bill            integer DEFAULT 0,
    saved_units           integer DEFAULT 0
);
-- A batch's lines by day, with the units each took: the stock as on a day
-- reads each batch's lines after it together.
CREATE INDEX bills_batch_days ON bills (invt_ref, inv_date) INCLUDE (sqty, saved_units);
CREATE INDEX bills_mcode_date ON bills (mcode, inv_date);
CREATE INDEX bills_holder ON bills (modify, instance);
CREATE INDEX bills_vno ON bills (vno);
CREATE INDEX bills_cash_no ON bills (cash_no);
CREATE INDEX bills_counter_no ON bills (counter_no);
CREATE INDEX bills_credit_no ON bills (credit_no);
CREATE INDEX bills_debit_no ON bills (debit_no);

-- One row per batch taken into stock: op 1 opening stock, 2 customer
-- return, 3 purchase, 4 delivery note. Quantities are packs for op 3 and 4,
-- units for op 1 and 2. `a_sqty` and the landed costs are kept by the
-- triggers (see 050_triggers_stock.sql).
CREATE TABLE inventory (
    code           bigint PRIMARY KEY,
    vno            integer DEFAULT 0,
    mcode          integer DEFAULT 0,
    supcode        integer DEFAULT 0,
    vdate          date DEFAULT current_date,
    pur_bill_no    text DEFAULT '-',
    pur_bill_dt    date,
    del_note_no    text DEFAULT '-',
    del_note_dt    date,
    cr_note_no     integer DEFAULT 0,
    p_sqty         integer DEFAULT 0,
    p_fqty         integer DEFAULT 0,
    exp_dt         date,
    batch          text DEFAULT '-',
    a_sqty         integer DEFAULT 0,
    p_rate         numeric(15,4) DEFAULT 0,
    rate           numeric(15,4) DEFAULT 0,
    mrp            numeric(15,4) DEFAULT 0,
    mrp_in         numeric(15,4) DEFAULT 0,
    incl           smallint DEFAULT 0,
    op             smallint DEFAULT 0,
    modify         integer DEFAULT 0,
    userid         integer DEFAULT 0,
    time_stamp     timestamp DEFAULT now(),
    p_tax          numeric(10,2) DEFAULT 0,
    disc           numeric(10,2) DEFAULT 0,
    tax_rate       numeric(10,2) DEFAULT 0,
    tax_act        integer DEFAULT 0,
    sale_act       integer DEFAULT 0,
    tag            text DEFAULT '-',
    l_cost_tax     numeric(15,4) DEFAULT 0,
    l_cost_no_tax  numeric(15,4) DEFAULT 0,
    tax_type       smallint DEFAULT 0,
    checked        smallint DEFAULT 0,
    stk_status     smallint DEFAULT 0,
    link           integer DEFAULT 0,
    schm_disc      numeric(10,2) DEFAULT 0,
    rak_id         integer DEFAULT 0,
    un_act         smallint DEFAULT 0,
    old_vno        integer DEFAULT 0,
    unsaved        smallint DEFAULT 0,
    instance       integer DEFAULT 0,
    vat4_pur       numeric(15,4) DEFAULT 0,
    vat12_pur      numeric(15,4) DEFAULT 0,
    te_pur         numeric(15,4) DEFAULT 0,
    vat4_amt       numeric(15,4) DEFAULT 0,
    vat12_amt      numeric(15,4) DEFAULT 0,
    tax_col_on     numeric(15,4) DEFAULT 0,
    out_state      smallint DEFAULT 0,
    bar_code       text DEFAULT '-',
    tarvo_code     text DEFAULT '-',
    packing        integer DEFAULT 0,
    bills_code     integer DEFAULT 0,
    cust_name      text DEFAULT '-',
    cur_user       integer DEFAULT 0,
    row_amt        numeric(15,2) DEFAULT 0,
    l_cost         numeric(15,4) DEFAULT 0,
    l_cost_shm     numeric(15,4) DEFAULT 0,
    cuscode        integer DEFAULT 0,
    ord_no         integer DEFAULT 0,
    s_rate1        numeric(15,4) DEFAULT 0,
    -- A draft line of a saved entry under modification: that entry's
    -- voucher number, and the saved row it stands for (0 for a line added
    -- to it). It carries no stock: the saved row keeps its own until SAVE
    -- writes the draft into it.
    saved_entry    integer DEFAULT 0,
    saved_row      bigint DEFAULT 0,
    -- The row's tax rate as it was when the bulk rate change first opened
    -- (super.ori_tax_kept); null for a row written after.
    ori_tax        numeric(15,2) DEFAULT NULL
);
CREATE INDEX inventory_mcode ON inventory (mcode, exp_dt);
CREATE INDEX inventory_vno ON inventory (vno);
CREATE INDEX inventory_holder ON inventory (modify, unsaved);
CREATE INDEX inventory_supcode ON inventory (supcode);

-- The day book: each row one complete double entry, `recact` debited and
-- `payact` credited by `amount`. `userid` is filled by a trigger.
CREATE TABLE daybok (
    code         bigserial PRIMARY KEY,
    vno          integer DEFAULT 0,
    sl_no        integer DEFAULT 0,
    vdate        date DEFAULT current_date,
    v_type       text DEFAULT '-',
    recact       integer DEFAULT 0,
    payact       integer DEFAULT 0,
    amount       numeric(15,2) DEFAULT 0,
    narration    text DEFAULT '-',
    pur_bill_no  text DEFAULT '-',
    bill_no      text DEFAULT '-',
    bill_dt      date,
    due_dt       date,
    rec_no       text DEFAULT '0',
    chqno        text DEFAULT '-',
    chq_dt       date,
    post         smallint DEFAULT 0,
    unact        smallint DEFAULT 0,
    jv_cr        smallint DEFAULT 0,
    jv_act       integer DEFAULT 0,
    dn_act       integer DEFAULT 0,
    vat_dn       smallint DEFAULT 0,
    mrp_tot_4    numeric(15,2) DEFAULT 0,
    mrp_tot_12   numeric(15,2) DEFAULT 0,
    lr_no        text DEFAULT '-',
    lr_date      date,
    pur_act      integer DEFAULT 0,
    out_state    smallint DEFAULT 0,
    c_act        integer DEFAULT 0,
    p_act        smallint DEFAULT 0,
    cn_act       smallint DEFAULT 0,
    modify       integer DEFAULT 0,
    userid       integer DEFAULT 0,
    ca_sale      smallint DEFAULT 0,
    vouctype     text DEFAULT '-'
);
CREATE INDEX daybok_vno ON daybok (vno, sl_no);
CREATE INDEX daybok_vdate ON daybok (vdate);
-- An account's rows of a period (the ledgers, the contra's day and month,
-- the opening balance before a day) are read from these alone, by the
-- account and then the day; an account's rows of any day too.
CREATE INDEX daybok_recact_day ON daybok (recact, vdate);
CREATE INDEX daybok_payact_day ON daybok (payact, vdate);
-- A day-book row debits one account and credits another by an amount not
-- below zero (the rest of what the books promise: code/065_book_guards.sql).
ALTER TABLE daybok ADD CONSTRAINT daybok_amount_not_negative CHECK (amount >= 0);
ALTER TABLE daybok ADD CONSTRAINT daybok_two_accounts CHECK (recact <> payact);

-- Bill-by-bill balances. An open row has `adj_no` 0 and its open amount in
-- `dr_amt` (receivable) or `cr_amt` (payable); a settlement row names the
-- settled open row's `vno` in `adj_no` and carries the settled amount. The
-- open amounts are kept by triggers (see 060_triggers_outstandings.sql).
CREATE TABLE outstandings (
    code          bigserial PRIMARY KEY,
    vno           integer DEFAULT 0,
    sl_no         integer DEFAULT 0,
    v_type        text DEFAULT '-',
    party_act     integer DEFAULT 0,
    bill_no       text DEFAULT '-',
    bill_dt       date,
    due_dt        date,
    dr_amt        numeric(15,2) DEFAULT 0,
    cr_amt        numeric(15,2) DEFAULT 0,
    ori_dr_amt    numeric(15,2) DEFAULT 0,
    ori_cr_amt    numeric(15,2) DEFAULT 0,
    adj_no        integer DEFAULT 0,
    dn_act        integer DEFAULT 0,
    unact         smallint DEFAULT 0,
    dis_amt       numeric(15,2) DEFAULT 0,
    info_credits  numeric(15,2) DEFAULT 0,
    not_to_list   smallint DEFAULT 0,
    type          text DEFAULT '-',
    narration     text DEFAULT '-',
    old_vno       integer DEFAULT 0
);
CREATE INDEX outstandings_vno ON outstandings (vno, sl_no);
CREATE INDEX outstandings_adj_no ON outstandings (adj_no);
CREATE INDEX outstandings_party ON outstandings (party_act);

-- Purchase-order lines; `code` and `ord_no` are highest plus one.
CREATE TABLE order_tbl (
    code       integer PRIMARY KEY,
    mcode      integer DEFAULT 0,
    man_code   integer DEFAULT 0,
    supcode    integer DEFAULT 0,
    qty        integer DEFAULT 0,
    fqty       integer DEFAULT 0,
    ord_date   date DEFAULT current_date,
    schm_disc  numeric(10,2) DEFAULT 0,
    ord_exe    smallint DEFAULT 0,
    cur_stk    integer DEFAULT 0,
    lms        integer DEFAULT 0,
    sup_qty1   integer DEFAULT 0,
    sup_fqty1  integer DEFAULT 0,
    ord_can    smallint DEFAULT 0,
    ord_no     integer DEFAULT 0,
    avg_sal    integer DEFAULT 0,
    -- 1: the order's quantities are loose units ("Loose Qty" at SAVE), else packs
    loose      smallint DEFAULT 0
);
CREATE INDEX order_tbl_supplier ON order_tbl (supcode, ord_no);
CREATE INDEX order_tbl_mcode ON order_tbl (mcode);

-- Order requests raised on the bill screens. Those screens insert the first
-- twelve columns by position: 0, the product, 0 (quantity still to order),
-- its order level, its manufacturer, the day, the day as yyyymmdd, the
-- user, two codes of the raising screen, 0, its packing.
CREATE TABLE req_ord_tbl (
    code        integer DEFAULT 0,
    mcode       integer DEFAULT 0,
    ord_qty     integer DEFAULT 0,
    ord_level   integer DEFAULT 0,
    man_code    integer DEFAULT 0,
    pro_date    date DEFAULT current_date,
    pro_day     integer DEFAULT 0,
    user_id     integer DEFAULT 0,
    req_form    integer DEFAULT 0,
    req_kind    integer DEFAULT 0,
    supcode     integer DEFAULT 0,
    packing     integer DEFAULT 0,
    ord_no_ad   integer DEFAULT 0,
    ord_no      integer DEFAULT 0,
    fqty        integer DEFAULT 0,
    schm_disc   numeric(10,2) DEFAULT 0,
    code1       bigserial PRIMARY KEY
);
CREATE INDEX req_ord_tbl_mcode ON req_ord_tbl (mcode);

-- Monthly sales per product, kept by the trigger `bills_avg`. `month_year`
-- is month * 10000 + year (March 2009 is 32009); `p_qty` the units bought.
-- Service procedures insert by position (month_year, p_qty, s_qty, mcode).
-- A product's month is one row, or more (`part`) where workstations sold
-- it at once, its units their sum (avg_sale_add, code/050_triggers_stock.sql).
CREATE TABLE avg_sale (
    month_year  integer DEFAULT 0,
    p_qty       integer DEFAULT 0,
    s_qty       integer DEFAULT 0,
    mcode       integer DEFAULT 0,
    part        smallint NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX avg_sale_product ON avg_sale (mcode, month_year, part);

-- Which manufacturers a supplier supplies.
CREATE TABLE sup_det (
    sup_code  integer DEFAULT 0,
    man_code  integer DEFAULT 0,
    tag       text DEFAULT '-'
);

-- Carried from year to year by the roll-over; nothing else names it.
CREATE TABLE reps (
    code  integer DEFAULT 0,
    name  text DEFAULT '-',
    tag   text DEFAULT '-'
);
