-- Values the data file keeps by itself for the stock: a batch's units in
-- stock (inventory.a_sqty), its landed costs, the product's units in stock
-- (medicines.cur_stk), a bill line's effective prices and costs, and the
-- monthly sales (avg_sale). Everything lives in triggers on `inventory` and
-- `bills`. Rows written past them (the roll-over, a restore, the repairs of
-- the service tools) are written by the data file's owner with
-- `session_replication_role` set to replica, which no user may set: they
-- keep the values they are given.
--
-- Stock never goes below zero: a change that would take a batch's a_sqty
-- below zero fails with SQLSTATE 23514 (check_violation). The check runs on
-- the row version being written, after the UPDATE has waited for any other
-- transaction holding the row, so two workstations selling the last units of
-- one batch cannot both succeed. A bill line that takes units from a batch
-- row no longer there fails the same way.
--
-- Every function here runs with the catalog's search path and names the
-- data file's tables and functions by their schema: a user's temporary
-- table of the same name is never what a trigger reads or writes.

-- Units a stock-in row brings in: purchases and delivery notes (op 3, 4)
-- count packs, opening stock and customer returns (op 1, 2) units.
-- It fixes no search path, as the small functions the server writes into
-- the statements calling them: a trigger then reads it under the trigger's
-- own fixed path. Called as a function of its own it was set up anew in
-- every transaction, a fifth of a stock-in line's ADD on the server.
CREATE FUNCTION inventory_full_units(op smallint, p_sqty integer, p_fqty integer, packing integer)
RETURNS integer LANGUAGE sql IMMUTABLE AS $$
    SELECT (coalesce(p_sqty, 0) + coalesce(p_fqty, 0))
           * CASE WHEN op IN (1, 2) THEN 1 ELSE coalesce(packing, 0) END
$$;

-- Landed costs of one unit of a batch. With q the quantity charged, f the
-- free quantity and k the units in one quantity (the packing for op 3 and 4,
-- 1 for op 1 and 2), the same arithmetic as the stock-in line amounts:
--
--   scheme discount  s   = p_rate * schm_disc / 100
--   discount         d   = (p_rate - s) * disc / 100 + s
--   net rate         net = p_rate - d
--   tax by tax_type: 1  net * q       * p_tax / 100
--                    2  net * (q + f) * p_tax / 100
--                    3  mrp * q       * p_tax / 100
--                    4  mrp * (q + f) * p_tax / 100
--                    other: none
--   units            u   = (q + f) * k
--
--   l_cost_no_tax = net * q / u          (free goods spread over every unit)
--   l_cost_tax    = (net * q + tax) / u
--   l_cost        = net / k              (net unit rate, free goods not spread)
--   l_cost_shm    = (p_rate - s) / k     (unit rate after the scheme discount)
--
-- Without units (u = 0) both landed costs fall back to the net unit rate,
-- with tax at p_tax; with k = 0 every cost is 0. Four decimals. It names
-- nothing but arithmetic and is neither a trigger nor run as its owner: it
-- runs under its caller's search path (the stock trigger's fixed one)
-- rather than setting one of its own at every call.
CREATE FUNCTION inventory_set_costs(r public.inventory)
RETURNS public.inventory LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    q    numeric := coalesce(r.p_sqty, 0);
    f    numeric := coalesce(r.p_fqty, 0);
    k    numeric := CASE WHEN r.op IN (1, 2) THEN 1 ELSE coalesce(r.packing, 0) END;
    rate numeric := coalesce(r.p_rate, 0);
    ptax numeric := coalesce(r.p_tax, 0) / 100;
    s    numeric;
    net  numeric;
    tax  numeric;
    u    numeric;
BEGIN
    s   := rate * coalesce(r.schm_disc, 0) / 100;
    net := rate - ((rate - s) * coalesce(r.disc, 0) / 100 + s);
    tax := CASE r.tax_type
               WHEN 1 THEN net * q * ptax
               WHEN 2 THEN net * (q + f) * ptax
               WHEN 3 THEN coalesce(r.mrp, 0) * q * ptax
               WHEN 4 THEN coalesce(r.mrp, 0) * (q + f) * ptax
               ELSE 0
           END;
    u := (q + f) * k;
    IF k = 0 THEN
        r.l_cost := 0;
        r.l_cost_shm := 0;
        r.l_cost_no_tax := 0;
        r.l_cost_tax := 0;
    ELSE
        r.l_cost := round(net / k, 4);
        r.l_cost_shm := round((rate - s) / k, 4);
        IF u = 0 THEN
            r.l_cost_no_tax := round(net / k, 4);
            r.l_cost_tax := round(net / k * (1 + ptax), 4);
        ELSE
            r.l_cost_no_tax := round(net * q / u, 4);
            r.l_cost_tax := round((net * q + tax) / u, 4);
        END IF;
    END IF;
    RETURN r;
END
$$;

CREATE FUNCTION inventory_before() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    due     public.inventory;
    priced  public.inventory;
    carried boolean := false;
    line    record;
BEGIN
    -- A new row is the batch of any line that named its code before it was
    -- there (the guard of 055_line_batches.sql, inventory_product_of_lines,
    -- checked here first rather than by a trigger of its own: an insert, a
    -- stock-in line's ADD among them, calls one trigger).
    IF TG_OP = 'INSERT' THEN
        SELECT b.code, b.mcode INTO line FROM public.bills b
         WHERE b.invt_ref = NEW.code AND b.mcode IS DISTINCT FROM NEW.mcode
         LIMIT 1;
        IF FOUND THEN
            RAISE EXCEPTION 'batch % of product % is sold by bill line % of product %',
                            NEW.code, NEW.mcode, line.code, line.mcode
                USING ERRCODE = 'TV012';
        END IF;
    END IF;
    -- A draft of a saved entry under modification holds no stock; written
    -- into the entry at its SAVE (`saved_entry` cleared) a line added to it
    -- brings its units in.
    IF coalesce(NEW.saved_entry, 0) <> 0 THEN
        NEW.a_sqty := 0;
        NEW := public.inventory_set_costs(NEW);
        RETURN NEW;
    END IF;
    IF TG_OP = 'UPDATE' AND coalesce(OLD.saved_entry, 0) <> 0 THEN
        NEW.a_sqty := public.inventory_full_units(NEW.op, NEW.p_sqty, NEW.p_fqty, NEW.packing);
        NEW := public.inventory_set_costs(NEW);
        RETURN NEW;
    END IF;
    IF TG_OP = 'INSERT' THEN
        NEW.a_sqty := public.inventory_full_units(NEW.op, NEW.p_sqty, NEW.p_fqty, NEW.packing);
        NEW := public.inventory_set_costs(NEW);
        IF NEW.a_sqty < 0 THEN
            RAISE EXCEPTION 'stock of inventory row % cannot go below zero (% units)', NEW.code, NEW.a_sqty
                USING ERRCODE = 'check_violation', CONSTRAINT = 'inventory_a_sqty_not_negative';
        END IF;
        -- The product's units in stock, as inventory_after adds them for an
        -- update: here, so that an insert calls no trigger after it. No
        -- trigger after this one changes the row, and an insert that fails
        -- takes this update back with it (no insert into inventory skips
        -- its row on a conflict, which would keep it).
        IF NEW.a_sqty <> 0 THEN
            UPDATE public.medicines SET cur_stk = coalesce(cur_stk, 0) + NEW.a_sqty WHERE mcode = NEW.mcode;
        END IF;
        RETURN NEW;
    END IF;

    -- A change of the quantities taken in moves the units in stock by the
    -- same amount, keeping what has been sold; an explicit new a_sqty (the
    -- stock recomputation of the service tools) is kept as written.
    IF (NEW.op, NEW.p_sqty, NEW.p_fqty, NEW.packing) IS DISTINCT FROM
       (OLD.op, OLD.p_sqty, OLD.p_fqty, OLD.packing)
       AND NEW.a_sqty IS NOT DISTINCT FROM OLD.a_sqty THEN
        NEW.a_sqty := coalesce(OLD.a_sqty, 0)
                      + public.inventory_full_units(NEW.op, NEW.p_sqty, NEW.p_fqty, NEW.packing)
                      - public.inventory_full_units(OLD.op, OLD.p_sqty, OLD.p_fqty, OLD.packing);
    END IF;
    -- A change of the prices gives the landed costs anew, but for a batch
    -- carried from the year before that holds costs of its own (other than
    -- its prices give: inventory_costs_due keeps them) while it stays one:
    -- a new VAT rate's MRP for tax or the products' packing put right change
    -- nothing of what the stock was bought at.
    IF (NEW.op, NEW.p_sqty, NEW.p_fqty, NEW.packing, NEW.p_rate, NEW.schm_disc, NEW.disc,
        NEW.p_tax, NEW.mrp, NEW.tax_type) IS DISTINCT FROM
       (OLD.op, OLD.p_sqty, OLD.p_fqty, OLD.packing, OLD.p_rate, OLD.schm_disc, OLD.disc,
        OLD.p_tax, OLD.mrp, OLD.tax_type) THEN
        IF OLD.op = 1 AND NEW.op = 1 AND NEW.vdate IS NOT DISTINCT FROM OLD.vdate
           AND (NEW.l_cost_no_tax, NEW.l_cost_tax, NEW.l_cost, NEW.l_cost_shm)
               IS NOT DISTINCT FROM (OLD.l_cost_no_tax, OLD.l_cost_tax, OLD.l_cost, OLD.l_cost_shm) THEN
            due := public.inventory_costs_due(OLD);
            priced := public.inventory_set_costs(OLD);
            carried := (due.l_cost_no_tax, due.l_cost_tax, due.l_cost, due.l_cost_shm)
                           IS NOT DISTINCT FROM (OLD.l_cost_no_tax, OLD.l_cost_tax, OLD.l_cost, OLD.l_cost_shm)
                       AND (priced.l_cost_no_tax, priced.l_cost_tax, priced.l_cost, priced.l_cost_shm)
                           IS DISTINCT FROM (OLD.l_cost_no_tax, OLD.l_cost_tax, OLD.l_cost, OLD.l_cost_shm);
        END IF;
        IF NOT carried THEN
            NEW := public.inventory_set_costs(NEW);
        END IF;
    END IF;
    -- A batch already below zero (written past the triggers) may still be
    -- raised; only a lowering below zero is refused.
    IF NEW.a_sqty < 0 AND NEW.a_sqty < coalesce(OLD.a_sqty, 0) THEN
        RAISE EXCEPTION 'stock of inventory row % cannot go below zero (% units)', NEW.code, NEW.a_sqty
            USING ERRCODE = 'check_violation', CONSTRAINT = 'inventory_a_sqty_not_negative';
    END IF;
    RETURN NEW;
END
$$;

-- medicines.cur_stk is the sum of a_sqty over the product's rows, kept by
-- differences: an UPDATE that adds to the product row waits for and builds on
-- any concurrent change, where a recomputed sum could miss an uncommitted one.
CREATE FUNCTION inventory_after() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    -- An insert's units are added by inventory_before.
    IF TG_OP = 'DELETE' THEN
        IF coalesce(OLD.a_sqty, 0) <> 0 THEN
            UPDATE public.medicines SET cur_stk = coalesce(cur_stk, 0) - OLD.a_sqty WHERE mcode = OLD.mcode;
        END IF;
    ELSE
        IF NEW.mcode IS NOT DISTINCT FROM OLD.mcode THEN
            IF coalesce(NEW.a_sqty, 0) <> coalesce(OLD.a_sqty, 0) THEN
                UPDATE public.medicines
                   SET cur_stk = coalesce(cur_stk, 0) + coalesce(NEW.a_sqty, 0) - coalesce(OLD.a_sqty, 0)
                 WHERE mcode = NEW.mcode;
            END IF;
        ELSE
            UPDATE public.medicines SET cur_stk = coalesce(cur_stk, 0) - coalesce(OLD.a_sqty, 0)
             WHERE mcode = OLD.mcode;
            UPDATE public.medicines SET cur_stk = coalesce(cur_stk, 0) + coalesce(NEW.a_sqty, 0)
             WHERE mcode = NEW.mcode;
        END IF;
        -- The bill lines sold from the batch carry its landed costs.
        IF (NEW.l_cost_no_tax, NEW.l_cost_tax) IS DISTINCT FROM (OLD.l_cost_no_tax, OLD.l_cost_tax) THEN
            UPDATE public.bills SET l_cost_no_tax = NEW.l_cost_no_tax, l_cost_tax = NEW.l_cost_tax
             WHERE invt_ref = NEW.code
               AND (l_cost_no_tax, l_cost_tax) IS DISTINCT FROM (NEW.l_cost_no_tax, NEW.l_cost_tax);
        END IF;
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER inventory_before BEFORE INSERT OR UPDATE ON inventory
    FOR EACH ROW EXECUTE FUNCTION inventory_before();
CREATE TRIGGER inventory_after AFTER UPDATE OR DELETE ON inventory
    FOR EACH ROW EXECUTE FUNCTION inventory_after();

-- The units a bill line takes out of its batch: its quantity, except for a
-- draft line of a saved bill under modification that stands for a saved
-- line (`saved_units` not 0), which takes only what it has above that
-- line's units: the saved line keeps its own until the bill's SAVE, which
-- deletes it and clears `saved_units`. So a modification never ended leaves
-- the stock as saved, and a line cut under it gives nothing back until then.
-- The readings of many lines and the triggers below call it, and the server
-- writes it into their statements and expressions (a function with a search
-- path of its own it would call once a line); it names nothing a search
-- path could find elsewhere. So do the figures' other definitions here.
CREATE FUNCTION bills_units_taken(sqty integer, saved_units integer)
RETURNS integer LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN coalesce(saved_units, 0) <> 0 THEN greatest(coalesce(sqty, 0) - saved_units, 0)
                ELSE coalesce(sqty, 0) END
$$;

-- Is a line of `bills` a saved document's? A line carries its document's
-- number once the document is saved (`cash_no`, `counter_no` or
-- `credit_no` of a sale bill, `debit_no` of a debit note); a draft carries
-- none (core/saved_lines.h says the same for the program's statements).
-- Every trigger, refill and check of the data file asks this, and the
-- server writes it into their statements as it stands, so that the
-- partial indexes of saved lines (sql/490, sql/510) and of drafts
-- (sql/530), whose predicate is this condition spelled out, serve them: an
-- index cannot name a function the code's reinstall drops. Null where a
-- line holds no numbers at all.
CREATE FUNCTION bills_line_saved(l public.bills)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT l.cash_no > 0 OR l.counter_no > 0 OR l.credit_no > 0 OR l.debit_no > 0
$$;

-- A bill line's effective unit sale price without and with tax, from its
-- stored amounts (value less discount, plus VAT, over the quantity), or from
-- its rate, discount and tax rate when the amounts are not filled; and the
-- landed costs of the batch it is sold from.
CREATE FUNCTION bills_before() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    net numeric;
    vat numeric;
    lc  record;
    taken integer;
BEGIN
    net := coalesce(NEW.sale4_amt, 0) + coalesce(NEW.sale12_amt, 0) + coalesce(NEW.sale0_amt, 0)
           - coalesce(NEW.disc_4, 0) - coalesce(NEW.disc_12, 0) - coalesce(NEW.disc_0, 0);
    vat := coalesce(NEW.vat4_amt, 0) + coalesce(NEW.vat12_amt, 0);
    IF coalesce(NEW.sqty, 0) <> 0
       AND coalesce(NEW.sale4_amt, 0) + coalesce(NEW.sale12_amt, 0) + coalesce(NEW.sale0_amt, 0) <> 0 THEN
        NEW.eff_sal_price_no_tax := round(net / NEW.sqty, 4);
        NEW.eff_sal_price_tax := round((net + vat) / NEW.sqty, 4);
    ELSE
        NEW.eff_sal_price_no_tax := round(coalesce(NEW.rate, 0) * (1 - coalesce(NEW.disc, 0) / 100), 4);
        NEW.eff_sal_price_tax := round(NEW.eff_sal_price_no_tax * (1 + coalesce(NEW.tax_rate, 0) / 100), 4);
    END IF;

    -- A line's share of its document's rounded VAT (core/vat_shares.h) is
    -- written by the SAVE that makes it a sale; until then, and for a line
    -- whose VAT changes without a share given, it is its own VAT rounded.
    IF NEW.vat_share IS NULL
       OR (TG_OP = 'UPDATE' AND NEW.vat_share IS NOT DISTINCT FROM OLD.vat_share
           AND (NEW.vat4_amt, NEW.vat12_amt) IS DISTINCT FROM (OLD.vat4_amt, OLD.vat12_amt)) THEN
        NEW.vat_share := round(vat, 2);
    END IF;

    -- A line moved to another batch no longer stands on the saved line's
    -- units, which stay in the old one.
    IF TG_OP = 'UPDATE' AND NEW.invt_ref IS DISTINCT FROM OLD.invt_ref THEN
        NEW.saved_units := 0;
    END IF;
    taken := public.bills_units_taken(NEW.sqty, NEW.saved_units);
    -- A new line, or a line moved to another batch, takes its units out of
    -- the batch here rather than in bills_stock: the one UPDATE both takes
    -- the stock and reads the landed costs, which saves a lookup and an
    -- AFTER event on every ADD.
    IF TG_OP = 'INSERT' OR NEW.invt_ref IS DISTINCT FROM OLD.invt_ref THEN
        IF taken <> 0 THEN
            UPDATE public.inventory SET a_sqty = a_sqty - taken WHERE code = NEW.invt_ref
            RETURNING l_cost_no_tax, l_cost_tax INTO lc;
        ELSE
            SELECT i.l_cost_no_tax, i.l_cost_tax INTO lc FROM public.inventory i WHERE i.code = NEW.invt_ref;
        END IF;
        IF FOUND THEN
            NEW.l_cost_no_tax := lc.l_cost_no_tax;
            NEW.l_cost_tax := lc.l_cost_tax;
        ELSIF coalesce(NEW.invt_ref, 0) <> 0 AND coalesce(NEW.sqty, 0) > 0 THEN
            -- The batch was deleted after the line was read from it (a
            -- return or a purchase draft line taken out on another
            -- workstation): there is no stock to sell, as with a batch gone
            -- to zero.
            RAISE EXCEPTION 'inventory row % named by a bill line does not exist', NEW.invt_ref
                USING ERRCODE = 'check_violation', CONSTRAINT = 'inventory_a_sqty_not_negative';
        END IF;
    END IF;
    RETURN NEW;
END
$$;

-- A bill line takes its units out of the batch its invt_ref names (in
-- bills_before); a deleted line gives them back, a changed quantity (or a
-- draft line no longer standing on a saved line's units) moves the
-- difference, a line moved to another batch gives the old one back.
CREATE FUNCTION bills_stock() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    old_units integer := public.bills_units_taken(OLD.sqty, OLD.saved_units);
    moved integer;
BEGIN
    IF old_units <> 0 AND (TG_OP = 'DELETE' OR NEW.invt_ref IS DISTINCT FROM OLD.invt_ref) THEN
        UPDATE public.inventory SET a_sqty = a_sqty + old_units WHERE code = OLD.invt_ref;
    END IF;
    IF TG_OP = 'UPDATE' AND NEW.invt_ref IS NOT DISTINCT FROM OLD.invt_ref THEN
        moved := public.bills_units_taken(NEW.sqty, NEW.saved_units) - old_units;
        IF moved <> 0 THEN
            UPDATE public.inventory SET a_sqty = a_sqty - moved WHERE code = NEW.invt_ref;
            IF NOT FOUND AND coalesce(NEW.invt_ref, 0) <> 0 AND moved > 0 THEN
                RAISE EXCEPTION 'inventory row % named by a bill line does not exist', NEW.invt_ref
                    USING ERRCODE = 'check_violation', CONSTRAINT = 'inventory_a_sqty_not_negative';
            END IF;
        END IF;
    END IF;
    RETURN NULL;
END
$$;

-- The month key of the monthly sales (`avg_sale.month_year`): month * 10000
-- + year (32009 is March 2009).
CREATE FUNCTION month_key(day date)
RETURNS integer LANGUAGE sql IMMUTABLE AS $$
    SELECT extract(month FROM day)::integer * 10000 + extract(year FROM day)::integer
$$;

-- The part of a product's month (`avg_sale`, `product_month_sums`) that
-- this session makes when it finds no row of the month free: from its
-- server process's number, 1 to 32,000, so that two sessions making a
-- month's rows at once write apart (two at once share a part once in
-- 32,000 pairs, and the second then waits for the first's commit). Part 0
-- is the repairs' and the upgrade's.
CREATE FUNCTION month_part()
RETURNS smallint LANGUAGE sql VOLATILE AS $$
    SELECT CAST(pg_catalog.pg_backend_pid() % 32000 + 1 AS smallint)
$$;

-- The first day of the month a month key names; null for a key that names
-- no month.
CREATE FUNCTION month_of_key(month_year integer)
RETURNS date LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN month_year / 10000 BETWEEN 1 AND 12 AND month_year % 10000 BETWEEN 1 AND 9999
                THEN make_date(month_year % 10000, month_year / 10000, 1) END
$$;

-- The units a bill line counts in its month's sales: a saved sale line's
-- (op 1 to 3) quantity. A draft, of a bill being made or of a saved bill
-- under modification, is no sale and counts none, nor does a supplier
-- debit note (op 10): a bill's units count from the SAVE that numbers its
-- lines (core/saved_lines.h).
CREATE FUNCTION bills_units_sold(op smallint, cash_no integer, counter_no integer, credit_no integer,
                                 sqty integer)
RETURNS integer LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN op IN (1, 2, 3) AND (cash_no > 0 OR counter_no > 0 OR credit_no > 0)
                THEN coalesce(sqty, 0) ELSE 0 END
$$;

-- Units sold per product and month (month_key). A product's month may be
-- kept in more than one row (`part`), its units being their sum: a
-- workstation adds to the first row of the month no other transaction
-- holds, or, when all are held or there is none, makes a row of its
-- session's own part (month_part), so two SAVEs of one product do not wait
-- for each other's commit here, nor two making the month's first rows at
-- once. A month written by one workstation at a time is one row.
CREATE FUNCTION avg_sale_add(p_mcode integer, p_date date, p_qty integer)
RETURNS void LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    k integer;
    at tid;
BEGIN
    -- avg_sale has a column of the name p_qty too
    IF p_date IS NULL OR coalesce(avg_sale_add.p_qty, 0) = 0 THEN
        RETURN;
    END IF;
    k := public.month_key(p_date);
    SELECT a.ctid INTO at FROM public.avg_sale a
     WHERE a.mcode = p_mcode AND a.month_year = k
     ORDER BY a.part LIMIT 1
       FOR NO KEY UPDATE SKIP LOCKED;
    IF at IS NOT NULL THEN
        UPDATE public.avg_sale a SET s_qty = coalesce(a.s_qty, 0) + avg_sale_add.p_qty WHERE a.ctid = at;
        RETURN;
    END IF;
    INSERT INTO public.avg_sale AS a (month_year, p_qty, s_qty, mcode, part)
    VALUES (k, 0, avg_sale_add.p_qty, p_mcode, public.month_part())
    ON CONFLICT (mcode, month_year, part) DO UPDATE SET s_qty = coalesce(a.s_qty, 0) + EXCLUDED.s_qty;
END
$$;

-- A line's units in its month's sales (bills_units_sold).
CREATE FUNCTION bills_avg() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    new_units integer;
    old_units integer;
BEGIN
    IF TG_OP <> 'DELETE' THEN
        new_units := public.bills_units_sold(NEW.op, NEW.cash_no, NEW.counter_no, NEW.credit_no, NEW.sqty);
    END IF;
    IF TG_OP <> 'INSERT' THEN
        old_units := public.bills_units_sold(OLD.op, OLD.cash_no, OLD.counter_no, OLD.credit_no, OLD.sqty);
    END IF;
    IF TG_OP = 'UPDATE' AND (NEW.op, NEW.mcode, NEW.inv_date, new_units)
                            IS NOT DISTINCT FROM (OLD.op, OLD.mcode, OLD.inv_date, old_units) THEN
        RETURN NULL;
    END IF;
    IF TG_OP <> 'INSERT' AND OLD.op IN (1, 2, 3) THEN
        PERFORM public.avg_sale_add(OLD.mcode, OLD.inv_date, -old_units);
    END IF;
    IF TG_OP <> 'DELETE' AND NEW.op IN (1, 2, 3) THEN
        PERFORM public.avg_sale_add(NEW.mcode, NEW.inv_date, new_units);
    END IF;
    RETURN NULL;
END
$$;

-- A line rewritten with nothing changed that bills_before reads or writes
-- would come out of it as it went in (a SAVE's stamp and its numbers, each
-- line twice a bill, among them): an update fires it only where one of
-- those changed or a figure it writes is missing.
CREATE TRIGGER bills_before BEFORE INSERT ON bills
    FOR EACH ROW EXECUTE FUNCTION bills_before();
CREATE TRIGGER bills_before_change BEFORE UPDATE ON bills
    FOR EACH ROW
    WHEN (NEW.vat_share IS NULL OR NEW.eff_sal_price_no_tax IS NULL OR NEW.eff_sal_price_tax IS NULL
          OR (NEW.sale4_amt, NEW.sale12_amt, NEW.sale0_amt, NEW.disc_4, NEW.disc_12, NEW.disc_0,
              NEW.vat4_amt, NEW.vat12_amt, NEW.sqty, NEW.rate, NEW.disc, NEW.tax_rate,
              NEW.eff_sal_price_no_tax, NEW.eff_sal_price_tax, NEW.invt_ref, NEW.saved_units)
             IS DISTINCT FROM
             (OLD.sale4_amt, OLD.sale12_amt, OLD.sale0_amt, OLD.disc_4, OLD.disc_12, OLD.disc_0,
              OLD.vat4_amt, OLD.vat12_amt, OLD.sqty, OLD.rate, OLD.disc, OLD.tax_rate,
              OLD.eff_sal_price_no_tax, OLD.eff_sal_price_tax, OLD.invt_ref, OLD.saved_units))
    EXECUTE FUNCTION bills_before();
-- The row triggers after a line's write fire only where their function
-- may have something to write: every ADD inserts a draft, which sells
-- nothing, and a new bill's SAVE rewrites each line twice (its stamp, then
-- its number) without touching its units or batch, and the second time
-- without changing what it sold. An event not queued costs the write
-- nothing. The conditions of the triggers on `bills` name no function: the
-- server writes a function into a trigger's condition anew (parsing its
-- text) at every statement on the table, every ADD's insert among them, so
-- each is spelled out (`bills_line_saved`: a number above 0; a sale's
-- units, `bills_units_sold`: a sale line's number and quantity). The names
-- keep the order of one event's triggers: the month's units first, then
-- the stock, the bill's sums, its patient and its product's month.
CREATE TRIGGER bills_stock_change AFTER UPDATE ON bills
    FOR EACH ROW
    WHEN ((NEW.invt_ref, NEW.sqty, NEW.saved_units) IS DISTINCT FROM (OLD.invt_ref, OLD.sqty, OLD.saved_units))
    EXECUTE FUNCTION bills_stock();
CREATE TRIGGER bills_stock_gone AFTER DELETE ON bills
    FOR EACH ROW EXECUTE FUNCTION bills_stock();
CREATE TRIGGER bills_avg AFTER INSERT ON bills
    FOR EACH ROW WHEN (NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0)
    EXECUTE FUNCTION bills_avg();
CREATE TRIGGER bills_avg_change AFTER UPDATE ON bills
    FOR EACH ROW
    WHEN ((NEW.op, NEW.mcode, NEW.inv_date, NEW.sqty, NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0)
          IS DISTINCT FROM
          (OLD.op, OLD.mcode, OLD.inv_date, OLD.sqty, OLD.cash_no > 0 OR OLD.counter_no > 0 OR OLD.credit_no > 0))
    EXECUTE FUNCTION bills_avg();
CREATE TRIGGER bills_avg_gone AFTER DELETE ON bills
    FOR EACH ROW EXECUTE FUNCTION bills_avg();

-- ---- The kept figures as their rows give them ----
-- What the triggers above keep row by row, each worked out whole from the
-- rows it is kept of, by the same definitions: the checker lists where a
-- kept figure differs, the service tools' refill writes them. Each runs as
-- its caller (the server writes it into the statement, so that a condition
-- on a product reaches its rows).

-- Each batch's units in stock: what it brought in less what its bill lines
-- took; a draft of a saved entry holds none.
CREATE FUNCTION batch_stock_due()
RETURNS TABLE (code bigint, units bigint) LANGUAGE sql STABLE AS $$
    SELECT i.code,
           CASE WHEN coalesce(i.saved_entry, 0) <> 0 THEN 0
                ELSE public.inventory_full_units(i.op, i.p_sqty, i.p_fqty, i.packing) - coalesce(s.sold, 0) END
      FROM public.inventory i
      LEFT JOIN (SELECT b.invt_ref, sum(public.bills_units_taken(b.sqty, b.saved_units)) AS sold
                   FROM public.bills b GROUP BY b.invt_ref) s ON s.invt_ref = i.code
$$;

-- Each product's units in stock: its batches' units.
CREATE FUNCTION product_stock_due()
RETURNS TABLE (mcode integer, units bigint) LANGUAGE sql STABLE AS $$
    SELECT m.mcode, coalesce(sum(i.a_sqty), 0)
      FROM public.medicines m LEFT JOIN public.inventory i ON i.mcode = m.mcode
     GROUP BY m.mcode
$$;

-- Each product's units sold per month (month_key) by the bill lines dated
-- from `since` to `till` (either null: no bound), the months with sales.
CREATE FUNCTION monthly_sales_due(since date, till date)
RETURNS TABLE (mcode integer, month_year integer, units bigint) LANGUAGE sql STABLE AS $$
    SELECT b.mcode, public.month_key(b.inv_date),
           sum(public.bills_units_sold(b.op, b.cash_no, b.counter_no, b.credit_no, b.sqty))
      FROM public.bills b
     WHERE public.bills_units_sold(b.op, b.cash_no, b.counter_no, b.credit_no, b.sqty) <> 0
       AND b.inv_date IS NOT NULL
       AND coalesce(b.inv_date >= since, true) AND coalesce(b.inv_date <= till, true)
     GROUP BY 1, 2
$$;

-- Each batch's landed costs as they should stand (inventory_set_costs of
-- its prices), except a batch's carried into this year from the year
-- before: opening stock dated before the year starts (no entry of this
-- year's dates before its start), or of no date (an older program's file
-- may hold such stock, and the roll-over copies the date as it is), that
-- holds costs. The roll-over keeps its landed costs, what the stock was
-- bought at, while it rewrites its prices as opening stock of its
-- remaining units (the rate its cost before tax, every unit charged), so
-- its costs are its own and never worked out again from those prices. A
-- batch without any cost at a rate (the stock brought in from an older
-- program's file) has none to keep; one without any cost at no rate is
-- free stock, carried at nothing, though the tax on the MRP of its units
-- now charged would give it a cost.
CREATE FUNCTION inventory_costs_due(r public.inventory)
RETURNS public.inventory LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN r.op = 1 AND (r.vdate IS NULL OR r.vdate < (SELECT s.dt1 FROM public.super s LIMIT 1))
                     AND ((coalesce(r.l_cost_no_tax, 0), coalesce(r.l_cost_tax, 0), coalesce(r.l_cost, 0),
                           coalesce(r.l_cost_shm, 0)) <> (0, 0, 0, 0)
                          OR coalesce(r.p_rate, 0) = 0)
                THEN r ELSE public.inventory_set_costs(r) END
$$;
