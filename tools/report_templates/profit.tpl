% # Profit analysis (bills). format: BILL_itemWISE (bill by bill with the
% # items), BILLWISE, daywise, monwise, docwise. The sale value of a line is
% # its value as booked (the amount it was saved with less its share of its
% # bill's VAT as the books round it, `vat_share`), the
% # cost its landed cost without tax times its units, each to the paisa
% # (the kept sums' formulas, core/kept_summaries.h, word for word).
% set items = 0
% if format == BILL_itemWISE
%   set items = 1
%   set about = bill by bill with the items
% elif format == BILLWISE
%   set about = bill by bill
% elif format == daywise
%   set about = day by day
% elif format == monwise
%   set about = month by month
% elif format == docwise
%   set about = doctor by doctor
% else
%   error unknown profit format ${format}
% end
% include head.tpl about="Profits ${about}" title="Profit Analysis"
% set px = ${W - 30}
% set cx = ${W - 60}
% set sx = ${W - 90}
% set ux = ${W - 110}
from  bills
join  medicines on {medicines.mcode} = {bills.mcode}
formula sale = {bills.row_amt} - {bills.vat_share}
formula cost = Round({bills.l_cost_no_tax} * {bills.sqty}, 2)
% include bill.tpl
% if format in BILL_itemWISE BILLWISE
group name=day {bills.inv_date}
group name=op {bills.op}
group name=line {bills.cash_no} + {bills.credit_no} + {bills.counter_no}
%   set heading = Bill
%   set label = {@bill} & '  ' & ToText({bills.inv_date}, "dd/MM/yy")
% elif format == daywise
group name=line {bills.inv_date}
%   set heading = Day
%   set label = ToText({bills.inv_date}, "dd/MM/yy")
% elif format == monwise
group name=line Year({bills.inv_date}) * 100 + Month({bills.inv_date})
%   set heading = Month
%   set label = ToText({bills.inv_date}, "MMM-yyyy")
% else
group name=line UpperCase(Trim({bills.doc_name}))
%   set heading = Doctor
%   set label = UpperCase(Trim({bills.doc_name}))
% end
sort  {bills.code}

% include page_header.tpl
  text  x=0 y=14.5 w=60 "${heading}"
  text  x=${ux} y=14.5 w=18 align=right "Units"
  text  x=${sx} y=14.5 w=28 align=right "Sale Value"
  text  x=${cx} y=14.5 w=28 align=right "Cost"
  text  x=${px} y=14.5 w=30 align=right "Profit"
  line  x=0   y=19 w=${W}

% # With the items: the bill heads its lines, and its line of sums becomes
% # the bill's total under them.
% if items
band group_header name=line height=5.5
  field x=0 y=1 w=100 bold ${label}

band detail height=4.5
  field x=4 w=80 {medicines.mname}
  field x=${ux} w=18 align=right {bills.sqty}
  field x=${sx} w=28 align=right fmt=0.00 {@sale}
  field x=${cx} w=28 align=right fmt=0.00 {@cost}
  field x=${px} w=30 align=right fmt=0.00 Round({@sale}, 2) - Round({@cost}, 2)

band group_footer name=line height=6
  line x=${ux} y=0.5 w=110
%   set label = 'Bill Total : '
% else
band group_footer name=line height=4.5
% end
  field x=0${items? y=1} w=${ux} ${label}
  field x=${ux}${items? y=1} w=18 align=right Sum({bills.sqty})
  field x=${sx}${items? y=1} w=28 align=right fmt=0.00 Sum({@sale})
  field x=${cx}${items? y=1} w=28 align=right fmt=0.00 Sum({@cost})
  field x=${px}${items? y=1} w=30 align=right fmt=0.00 Sum({@sale}) - Sum({@cost})

band report_footer height=13
  line  x=0 y=1 w=${W}
  text  x=0 y=2.5 w=${ux} align=right bold "Grand Total : "
  field x=${ux} y=2.5 w=18 align=right bold Sum({bills.sqty})
  field x=${sx} y=2.5 w=28 align=right bold fmt=0.00 Sum({@sale})
  field x=${cx} y=2.5 w=28 align=right bold fmt=0.00 Sum({@cost})
  field x=${px} y=2.5 w=30 align=right bold fmt=0.00 Sum({@sale}) - Sum({@cost})
  field x=0 y=8 w=${W} grow "Sale values: the amounts billed less each bill's VAT as booked (rounded once a bill and VAT class); costs: landed costs without tax."
