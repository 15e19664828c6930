-- The delivered chart of accounts. The program names group codes 21, 23 to
-- 30 and 36 to 38 and account codes 1 to 27 in its postings, lists and
-- reports; account codes up to 100 cannot be deleted or renamed, group codes
-- up to 90 cannot be modified and up to 100 cannot be deleted. The highest
-- delivered group is 100 and the highest account 101, so the user's own
-- groups and accounts (highest plus one) start at 101 and 102, above every
-- protected range.
--
-- The four primary types are rows too ("Under" choices of the group
-- screens); they stand under the pseudo-entry 'Primary' so that no row is
-- its own sub-group. Each root group the program tests holds its own code in
-- `parent`; a group below another copies its root's code.
-- `eff_pl_act` 1: an income or expense group of the trading account.

INSERT INTO ledger_grps (code, name, d_type, p_type, parent, eff_pl_act) VALUES
    (1,   'Asset',                    'Primary',            'Asset',       1,   0),
    (2,   'Liabilities',              'Primary',            'Liabilities', 2,   0),
    (3,   'Expense',                  'Primary',            'Expense',     3,   0),
    (4,   'Income',                   'Primary',            'Income',      4,   0),
    (5,   'Fixed Assets',             'Asset',              'Asset',       5,   0),
    (6,   'Current Assets',           'Asset',              'Asset',       6,   0),
    (7,   'Investments',              'Asset',              'Asset',       7,   0),
    (8,   'Loans & Advances (Asset)', 'Asset',              'Asset',       8,   0),
    (9,   'Deposits (Asset)',         'Asset',              'Asset',       9,   0),
    (10,  'Stock-In-Hand',            'Asset',              'Asset',       10,  0),
    (11,  'Misc. Expenses (Asset)',   'Asset',              'Asset',       11,  0),
    (12,  'Capital Account',          'Liabilities',        'Liabilities', 12,  0),
    (13,  'Reserves & Surplus',       'Liabilities',        'Liabilities', 13,  0),
    (14,  'Loans (Liability)',        'Liabilities',        'Liabilities', 14,  0),
    (15,  'Secured Loans',            'Loans (Liability)',  'Liabilities', 14,  0),
    (16,  'Unsecured Loans',          'Loans (Liability)',  'Liabilities', 14,  0),
    (17,  'Current Liabilities',      'Liabilities',        'Liabilities', 17,  0),
    (18,  'Provisions',               'Liabilities',        'Liabilities', 18,  0),
    (19,  'Duties & Taxes',           'Liabilities',        'Liabilities', 19,  0),
    (20,  'Output Vat',               'Duties & Taxes',     'Liabilities', 19,  0),
    (21,  'Input Vat',                'Duties & Taxes',     'Liabilities', 19,  0),
    (22,  'Central Sales Tax',        'Duties & Taxes',     'Liabilities', 19,  0),
    (23,  'Sundry Creditors',         'Liabilities',        'Liabilities', 23,  0),
    (24,  'Sundry Debtors',           'Asset',              'Asset',       24,  0),
    (25,  'Cash-In-Hand',             'Asset',              'Asset',       25,  0),
    (26,  'Bank Accounts',            'Asset',              'Asset',       26,  0),
    (27,  'Petty Cash',               'Asset',              'Asset',       27,  0),
    (28,  'Card Collections',         'Asset',              'Asset',       28,  0),
    (29,  'Cheques In Hand',          'Asset',              'Asset',       29,  0),
    (30,  'Other Cash Accounts',      'Asset',              'Asset',       30,  0),
    (31,  'Sales Accounts',           'Income',             'Income',      31,  1),
    (32,  'Purchase Accounts',        'Expense',            'Expense',     32,  1),
    (33,  'Direct Expenses',          'Expense',            'Expense',     33,  1),
    (34,  'Indirect Expenses',        'Expense',            'Expense',     34,  0),
    (35,  'Direct Incomes',           'Income',             'Income',      35,  1),
    (36,  'Bank Od Accounts',         'Liabilities',        'Liabilities', 36,  0),
    (37,  'Bank Occ Accounts',        'Liabilities',        'Liabilities', 37,  0),
    (38,  'Deposit Bank Accounts',    'Asset',              'Asset',       38,  0),
    (39,  'Indirect Incomes',         'Income',             'Income',      39,  0),
    (40,  'Discount On Sales',        'Expense',            'Expense',     40,  1),
    (41,  'Round Off',                'Expense',            'Expense',     41,  0),
    (42,  'Sales Returns',            'Income',             'Income',      42,  1),
    (43,  'Purchase Returns',         'Expense',            'Expense',     43,  1),
    (44,  'Suspense Account',         'Liabilities',        'Liabilities', 44,  0),
    (45,  'Branch / Divisions',       'Liabilities',        'Liabilities', 45,  0),
    (100, 'Other Current Assets',     'Current Assets',     'Asset',       6,   0);

-- Account names are those of tax regime 0 (4 % and 12.5 %); the log-on
-- upgrade renames the purchase and input-VAT accounts under regime 1, and a
-- new data file of regime 2 is named by create_data_file.
INSERT INTO ledger_acts (code, name, type) VALUES
    (1,   'CASH',                        25),
    (2,   'VAT SALES 4%',                31),
    (3,   'VAT SALES 12.5%',             31),
    (4,   'TAX FREE SALES',              31),
    (5,   'OTHER SALES',                 31),
    (6,   'INTER STATE SALES',           31),
    (7,   'DIS ON 4%',                   40),
    (8,   'DIS ON 12.5%',                40),
    (9,   'DIS ON TAX FREE',             40),
    (10,  'DIS ON OTHER SALES',          40),
    (11,  'DIS ON INTER STATE SALES',    40),
    (12,  'O/P VAT 4%',                  20),
    (13,  'O/P VAT 12.5%',               20),
    (14,  'CST ON SALES',                22),
    (15,  'O/P VAT OTHERS',              20),
    (16,  'PURCHASES 4%',                32),
    (17,  'PURCHASES 12.5%',             32),
    (18,  'TAX FREE PURCHASES',          32),
    (19,  'INTER STATE PURCHASES',       32),
    (20,  'I/P VAT 4%',                  21),
    (21,  'I/P VAT 12.5%',               21),
    (22,  'CST ON PURCHASES',            22),
    (23,  'ROUND OFF PURCHASE',          41),
    (24,  'ROUND OFF SALES',             41),
    (25,  'FREIGHT INWARD',              33),
    (26,  'NON VAT PURCHASE RETURN',     43),
    (27,  'NON VAT SALES RETURN',        42),
    (28,  'CAPITAL ACCOUNT',             12),
    (29,  'DRAWINGS',                    12),
    (30,  'FURNITURE & FIXTURES',        5),
    (31,  'COMPUTERS',                   5),
    (32,  'SALARY',                      34),
    (33,  'RENT',                        34),
    (34,  'ELECTRICITY CHARGES',         34),
    (35,  'TELEPHONE CHARGES',           34),
    (36,  'PRINTING & STATIONERY',       34),
    (37,  'BANK CHARGES',                34),
    (38,  'INTEREST PAID',               34),
    (39,  'DEPRECIATION',                34),
    (40,  'GENERAL EXPENSES',            34),
    (41,  'TRAVELLING EXPENSES',         34),
    (42,  'POSTAGE & COURIER',           34),
    (43,  'REPAIRS & MAINTENANCE',       34),
    (44,  'AUDIT FEES',                  34),
    (45,  'LICENCE & REGISTRATION FEES', 34),
    (46,  'CARRIAGE OUTWARD',            34),
    (47,  'DISCOUNT RECEIVED',           39),
    (48,  'INTEREST RECEIVED',           39),
    (49,  'COMMISSION RECEIVED',         39),
    -- A cash account under the petty-cash root: the voucher screens offer
    -- the accounts above 24 under the roots 27 to 30 as their further cash
    -- choices and cannot start without one.
    (50,  'PETTY CASH',                  27),
    (100, 'PROFIT & LOSS A/C',           13),
    (101, 'SUSPENSE A/C',                44);
