-- The bills whose stock another data file has transferred into this one:
-- one row per bill, so a bill's stock never arrives twice.
CREATE TABLE received_transfers (
    source_file  character varying(63) NOT NULL,
    op           smallint NOT NULL,
    bill_no      integer NOT NULL,
    received     timestamp DEFAULT now(),
    PRIMARY KEY (source_file, op, bill_no)
);
