-- Rows every data file starts with.

INSERT INTO city (code, name) VALUES (0, '-');
INSERT INTO doctors (code, name) VALUES (0, '-');
INSERT INTO rak (code, name) VALUES (0, 'DEFAULT');
INSERT INTO manufactures (man_code, man_name, shortname) VALUES (0, 'UNDEFINED', '-');

-- The single row of running numbers: no row key used yet, every document
-- number starts at 1.
INSERT INTO sequences DEFAULT VALUES;

-- The firm's row. create_data_file writes the company, year and package;
-- until then the year is the financial year (April to March) of the day the
-- file was made.
INSERT INTO super (co_name, dt1, dt2, package1)
VALUES ('-',
        make_date(extract(year FROM current_date - interval '3 months')::integer, 4, 1),
        make_date(extract(year FROM current_date - interval '3 months')::integer + 1, 3, 31),
        2);

-- The super user. Its password is deliberately null: no typed password can
-- match it until the program sets one (a null never equals a text in SQL),
-- and no password is kept in the schema.
INSERT INTO users (userid, user1, password, discount) VALUES (1, 'admin', NULL, 0);

-- Printing and behaviour options, so that a new data file starts with usable
-- paper forms and formats.
INSERT INTO cust_options (cr_inv_copies, ca_inv_copies, dc_copies, db_no_copies,
                          cash_paper, cr_paper, dc_paper, db_paper,
                          bill_format, dc_format, db_format)
VALUES (1, 1, 1, 1, 'eight_by_four', 'ten_by_twelve', 'ten_by_three', 'ten_by_twelve', 1, 1, 1);

-- Default narrations of the receipt (counts 1 and 2) and payment (20 and
-- 21) vouchers: the first offered with the cash account, the second with
-- any other.
INSERT INTO narrations (vtype, count, memo) VALUES
    ('RV', 1,  'CASH RECEIVED'),
    ('RV', 2,  'AMOUNT RECEIVED'),
    ('PV', 20, 'CASH PAID'),
    ('PV', 21, 'AMOUNT PAID');
