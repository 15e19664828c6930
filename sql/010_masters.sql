-- Settings, users, permissions and the master tables of a data file.
--
-- Conventions of every table: names in lower case; optional texts default to
-- '-' and numbers to 0, so a writer that leaves a column unset never stores
-- null; money with two decimals, unit rates and costs with four (the
-- program's fixed-point currency keeps four), percentages numeric(10,2).
-- Keys filled as "highest plus one" are primary keys, so two workstations
-- that read the same highest value cannot both insert it (the second gets a
-- unique violation and tries again). `city` and `doctors` take their codes
-- from a serial and are keyed on them too, so that a change or delete by code
-- reaches one row; the log-on upgrade repairs the duplicate codes of data
-- files made before the key and then adds it. Every key a sequence gives,
-- and every column that holds one, is bigint: a user's role takes keys by
-- nextval at will, and no run of them reaches a bigint's end.

-- The single row of running numbers. `bills_code` and `inv_code` hold the
-- last row key used; the others the next number to issue.
CREATE TABLE sequences (
    bills_code        bigint DEFAULT 0,
    inv_code          bigint DEFAULT 0,
    cash_bill_no      integer DEFAULT 1,
    counter_bill_no   integer DEFAULT 1,
    credit_bill_no    integer DEFAULT 1,
    debit_note_no     integer DEFAULT 1,
    cr_note_no        integer DEFAULT 1,
    vno               integer DEFAULT 1,
    del_note_no       integer DEFAULT 1,
    credit_note_no    integer DEFAULT 1,
    inv_no_cash_ca    integer DEFAULT 1,
    inv_no_credit_ca  integer DEFAULT 1,
    inv_no_debit_ca   integer DEFAULT 1,
    cr_note_no_ca     integer DEFAULT 1
);

-- The keys of bill lines and stock rows. A workstation takes one without
-- waiting for another's commit; a key a rolled-back write took is not
-- given again, and none needs to be: only the document numbers of
-- `sequences` run without gaps. `sequences.bills_code` and `inv_code`
-- say how far a key must be past (what the program writes there raises
-- these; sql/code/480_row_keys.sql).
CREATE SEQUENCE bills_code_seq AS bigint MINVALUE 0 START 1;
CREATE SEQUENCE inventory_code_seq AS bigint MINVALUE 0 START 1;

-- The single row of the firm and the data file. `package1` 2, 22 or 222
-- marks a data file of this program and chooses the tax regime.
CREATE TABLE super (
    co_name       text DEFAULT '-',
    kst           text DEFAULT '-',
    cst           text DEFAULT '-',
    addr1         text DEFAULT '-',
    addr2         text DEFAULT '-',
    city          text DEFAULT '-',
    pin           text DEFAULT '-',
    phone         text DEFAULT '-',
    fax           text DEFAULT '-',
    e_mail        text DEFAULT '-',
    lis1          text DEFAULT '-',
    lis2          text DEFAULT '-',
    wish          text DEFAULT '-',
    jurisdiction  text DEFAULT '-',
    dt1           date,
    dt2           date,
    package1      integer DEFAULT 2,
    vat14         smallint DEFAULT 0,
    -- The data file the year-end roll-over made this one from: the
    -- previous year, by name ('-' for a data file made otherwise).
    made_from     text DEFAULT '-',
    -- 1 once the bulk rate change kept every stock row's tax rate in
    -- inventory.ori_tax.
    ori_tax_kept  smallint DEFAULT 0
);

-- Program users; each is also a server role of its data file
-- (code/200_roles.sql).
CREATE TABLE users (
    userid    integer PRIMARY KEY,
    user1     text DEFAULT '-',
    password  text,
    discount  numeric(10,2) DEFAULT 0
);

-- The verifiers of the users' passwords, readable by the owner alone.
CREATE TABLE user_verifiers (
    userid integer PRIMARY KEY,
    verifier text NOT NULL
);

-- One permission row per user and main-window menu.
CREATE TABLE protect (
    code         bigserial PRIMARY KEY,
    mnu_name     character varying(50) DEFAULT '-',
    user_id      integer DEFAULT 0,
    permit       smallint DEFAULT 0,
    control_num  smallint DEFAULT 0,
    mnu_caption  character varying(50) DEFAULT '-',
    level        smallint DEFAULT 0
);
CREATE INDEX protect_user_menu ON protect (user_id, mnu_name);

-- The single row of printing and behaviour options.
CREATE TABLE cust_options (
    cr_inv_copies        integer DEFAULT 0,
    ca_inv_copies        integer DEFAULT 0,
    dc_copies            integer DEFAULT 0,
    db_no_copies         integer DEFAULT 0,
    cash_printer         text DEFAULT '-',
    cr_printer           text DEFAULT '-',
    dc_printer           text DEFAULT '-',
    db_printer           text DEFAULT '-',
    inkjet_printer       text DEFAULT '-',
    cash_paper           text DEFAULT '-',
    cr_paper             text DEFAULT '-',
    dc_paper             text DEFAULT '-',
    db_paper             text DEFAULT '-',
    bill_format          smallint DEFAULT 0,
    dc_format            smallint DEFAULT 0,
    db_format            smallint DEFAULT 0,
    ask_paper_bef_print  smallint DEFAULT 0,
    disp_pre_sale_rate   smallint DEFAULT 0,
    ret_typ_inv          smallint DEFAULT 0,
    disp_low_profit_msg  smallint DEFAULT 0,
    sort_batch           smallint DEFAULT 0,
    conv_qty             smallint DEFAULT 0,
    low_profit           numeric(10,2) DEFAULT 0,
    unit_rate            smallint DEFAULT 0,
    auto_back            text DEFAULT '-',
    back_int             numeric(10,2) DEFAULT 0,
    cash_dos             integer DEFAULT 0,
    def_bar_code         integer DEFAULT 0,
    max_items            integer DEFAULT 8,
    per_order            integer DEFAULT 0,
    p_name               smallint DEFAULT 0,
    lock_ptax            smallint DEFAULT 0,
    cr_disc              numeric(10,2) DEFAULT 0,
    kle_gkk              smallint DEFAULT 0
);

-- Products. The column order is the one the table-copy service tool writes.
-- `cur_stk` is kept by the inventory triggers.
CREATE TABLE medicines (
    mcode         integer PRIMARY KEY,
    mname         text DEFAULT '-',
    packing       integer DEFAULT 0,
    man           integer DEFAULT 0,
    discontinue   smallint DEFAULT 0,
    box           integer DEFAULT 0,
    min_stk       integer DEFAULT 0,
    ord_level     integer DEFAULT 0,
    category      integer DEFAULT 0,
    item_cre      date DEFAULT current_date,
    rack_id       integer DEFAULT 0,
    old_code      integer DEFAULT 0,
    link          integer DEFAULT 0,
    med_group     bigint DEFAULT 0,
    disc_not_app  smallint DEFAULT 0,
    counter_sal   smallint DEFAULT 0,
    cur_stk       integer DEFAULT 0,
    avg_sale      integer DEFAULT 0,
    avg_pur       integer DEFAULT 0,
    exp_app       smallint DEFAULT 0,
    ext2          text DEFAULT '-'
);
CREATE INDEX medicines_man ON medicines (man);

CREATE TABLE manufactures (
    man_code     integer PRIMARY KEY,
    man_name     text DEFAULT '-',
    man_addr1    text DEFAULT '-',
    man_addr2    text DEFAULT '-',
    man_city     bigint DEFAULT 0,
    man_state    text DEFAULT '-',
    man_pin      text DEFAULT '-',
    man_phone    text DEFAULT '-',
    man_contact  text DEFAULT '-',
    man_lis1     text DEFAULT '-',
    man_lis2     text DEFAULT '-',
    shortname    text DEFAULT '-',
    e_mail       text DEFAULT '-',
    fax          text DEFAULT '-'
);

CREATE TABLE prod_cat (
    prod_cat_code  integer PRIMARY KEY,
    prod_cat_name  text DEFAULT '-',
    prod_cat_tag   text DEFAULT '-'
);

-- Product groups; group 0 on a product means "no group".
CREATE TABLE generic (
    gcode   bigserial PRIMARY KEY,
    gname   text DEFAULT '-',
    dosage  text DEFAULT '-',
    notes   text DEFAULT '-'
);

CREATE TABLE rak (
    code  integer PRIMARY KEY,
    name  text DEFAULT '-',
    tag   text DEFAULT '-'
);

-- The serial makes the sequence city_code_seq.
CREATE TABLE city (
    code  bigserial PRIMARY KEY,
    name  text DEFAULT '-',
    std   text DEFAULT '-',
    tag   text DEFAULT '-'
);

-- The serial makes the sequence doctors_code_seq.
CREATE TABLE doctors (
    code        bigserial PRIMARY KEY,
    name        text DEFAULT '-',
    address     text DEFAULT '-',
    phone       text DEFAULT '-',
    speciality  text DEFAULT '-'
);

-- Regular customers; `code` is the customer's ledger account code. The first
-- five columns stand in the order the data transfer writes them.
CREATE TABLE reg_cust (
    name   text DEFAULT '-',
    code   integer PRIMARY KEY,
    addr1  text DEFAULT '-',
    addr2  text DEFAULT '-',
    city   bigint DEFAULT 0,
    pin    text DEFAULT '-',
    phone  text DEFAULT '-',
    email  text DEFAULT '-',
    id     text DEFAULT '-',
    tag    text DEFAULT '-'
);

-- A customer lists a product once: two workstations editing one customer
-- cannot both add it, and the expected customers' shortages count it once.
CREATE TABLE cust_med (
    code           bigserial PRIMARY KEY,
    reg_cust_code  integer DEFAULT 0,
    mcode          integer DEFAULT 0,
    qty            integer DEFAULT 0,
    day            integer DEFAULT 0,
    CONSTRAINT cust_med_product UNIQUE (reg_cust_code, mcode)
);

-- Ready customer names for the cash bill.
CREATE TABLE random_tbl (
    code    bigserial PRIMARY KEY,
    name    character varying(50) NOT NULL DEFAULT '-',
    city    character varying(25) NOT NULL DEFAULT '-',
    doctor  character varying(100) DEFAULT '-'
);

-- Default narrations of the voucher forms: receipts count 1 (cash) and 2
-- (other accounts), payments count 20 and 21.
CREATE TABLE narrations (
    vtype  text DEFAULT '-',
    count  integer DEFAULT 0,
    memo   text DEFAULT '-'
);

-- The group tree, linked by name: a group's `d_type` is its parent group's
-- name or one of the primary types; `parent` is the code of its branch's
-- root group.
CREATE TABLE ledger_grps (
    code        integer PRIMARY KEY,
    name        text DEFAULT '-',
    d_type      text DEFAULT '-',
    p_type      text DEFAULT '-',
    parent      integer DEFAULT 0,
    eff_pl_act  smallint DEFAULT 0
);

-- Ledger accounts. Balances are signed: debit positive, credit negative.
-- The first sixteen columns stand in the order the data transfer writes them.
CREATE TABLE ledger_acts (
    code             integer PRIMARY KEY,
    name             text DEFAULT '-',
    type             integer DEFAULT 0,
    tin              text DEFAULT '-',
    cst              text DEFAULT '-',
    opbal            numeric(15,2) DEFAULT 0,
    op_dt            date,
    addr1            text DEFAULT '-',
    addr2            text DEFAULT '-',
    city             bigint DEFAULT 0,
    state            text DEFAULT '-',
    pin              text DEFAULT '-',
    ph               text DEFAULT '-',
    licence1         text DEFAULT '-',
    licence2         text DEFAULT '-',
    contact          text DEFAULT '-',
    fax              text DEFAULT '-',
    e_mail           text DEFAULT '-',
    disc             numeric(10,2) DEFAULT 0,
    clos_bal         numeric(15,2) DEFAULT 0,
    un_opbal         numeric(15,2) DEFAULT 0,
    un_clos_bal      numeric(15,2) DEFAULT 0,
    credit_lmt_days  numeric(10,2) DEFAULT 0,
    credit_lmt_amt   numeric(15,2) DEFAULT 0,
    stop_billing     smallint DEFAULT 0
);
CREATE INDEX ledger_acts_type ON ledger_acts (type);
