-- What the day book keeps of a voucher taken from an older data file: the
-- voucher's number there (`old_vno`, so that a second import passes it
-- over), the earlier voucher a payment settled there (`adj1`, of type
-- `adj1_vtype`) and that voucher's number here (`adj_vno`).
ALTER TABLE daybok ADD COLUMN old_vno integer DEFAULT 0;
ALTER TABLE daybok ADD COLUMN adj1 integer DEFAULT 0;
ALTER TABLE daybok ADD COLUMN adj1_vtype text DEFAULT '-';
ALTER TABLE daybok ADD COLUMN adj_vno integer DEFAULT 0;
CREATE INDEX daybok_old_vno ON daybok (old_vno);
