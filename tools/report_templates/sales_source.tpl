% # What the sales templates read: the sale lines with their products (by
% # category or manufacturer: with those, `by`), the value of a line as
% # booked, to the paisa (the amount it was saved with less its share of its
% # bill's VAT as the books round it, `vat_share`: the
% # kept sums' formula, core/kept_summaries.h, word for word), and the name
% # of its bill.
from  bills
join  medicines on {medicines.mcode} = {bills.mcode}
% if by == cat
left  prod_cat on {prod_cat.prod_cat_code} = {medicines.category}
formula cat = IIf(IsNull({prod_cat.prod_cat_name}), '-', {prod_cat.prod_cat_name})
% elif by == man
left  manufactures on {manufactures.man_code} = {medicines.man}
formula man = IIf(IsNull({manufactures.man_name}), '-', {manufactures.man_name})
% end
formula value = {bills.row_amt} - {bills.vat_share}
% include bill.tpl
