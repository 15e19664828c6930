-- Product search on the stock-in screens: a range on the upper-case name in
-- byte order, read in that order with a row limit, so each keystroke reads
-- only the rows it shows.
create index if not exists medicines_name_search on medicines ((upper(mname) collate "C"), mcode);
