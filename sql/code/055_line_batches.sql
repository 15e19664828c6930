-- A line sells what it names: the batch a bill line takes its units from
-- (`invt_ref`, a row of `inventory`) is a batch of the line's own product
-- (`mcode`). So for every line of `bills` (cash, counter and credit bills,
-- supplier debit notes, drafts and saved lines alike), and for every
-- stock-in row (opening stock, purchases, delivery notes, customer returns
-- and credit notes) that bill lines are sold from: a line moved to another
-- product or another batch, or a batch moved to another product under its
-- lines, fails with SQLSTATE TV012 (no passing conflict: a second try
-- cannot succeed). A line naming no batch at all is not this guard's (the
-- stock triggers refuse one that would take units from it).
--
-- Rows written past the triggers (the roll-over, a restore, the service
-- tools' repairs, written with `session_replication_role` set to replica)
-- are not checked here; the checker lists a line whose batch is another
-- product's, and the upgrade that brought the guard counted them.

CREATE FUNCTION bills_batch_of_product() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    batch_product integer;
BEGIN
    SELECT i.mcode INTO batch_product FROM public.inventory i WHERE i.code = NEW.invt_ref;
    IF FOUND AND batch_product IS DISTINCT FROM NEW.mcode THEN
        RAISE EXCEPTION 'bill line % of product % names batch % of product %',
                        NEW.code, NEW.mcode, NEW.invt_ref, batch_product
            USING ERRCODE = 'TV012';
    END IF;
    RETURN NEW;
END
$$;

-- Before the stock triggers (by name), so that a refused line takes no
-- units first.
CREATE TRIGGER bills_batch_of_product BEFORE INSERT ON bills
    FOR EACH ROW EXECUTE FUNCTION bills_batch_of_product();
CREATE TRIGGER bills_batch_of_product_change BEFORE UPDATE OF mcode, invt_ref ON bills
    FOR EACH ROW WHEN (NEW.mcode IS DISTINCT FROM OLD.mcode OR NEW.invt_ref IS DISTINCT FROM OLD.invt_ref)
    EXECUTE FUNCTION bills_batch_of_product();

-- A stock row is the batch of its lines: it keeps their product. A draft
-- of a saved entry stands for its saved row and is sold from by no line;
-- written into the saved row at SAVE, the saved row's product changes here.
-- A new row meets lines only where lines named its code before it was
-- there (a row brought back under its old code): inventory_before
-- (050_triggers_stock.sql) asks that of a new row with this function's
-- statement, so that an insert calls one trigger; this one checks a row
-- moved to another product.
CREATE FUNCTION inventory_product_of_lines() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    line record;
BEGIN
    SELECT b.code, b.mcode INTO line FROM public.bills b
     WHERE b.invt_ref = NEW.code AND b.mcode IS DISTINCT FROM NEW.mcode
     LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'batch % of product % is sold by bill line % of product %',
                        NEW.code, NEW.mcode, line.code, line.mcode
            USING ERRCODE = 'TV012';
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER inventory_product_of_lines_change BEFORE UPDATE OF mcode ON inventory
    FOR EACH ROW WHEN (NEW.mcode IS DISTINCT FROM OLD.mcode)
    EXECUTE FUNCTION inventory_product_of_lines();
