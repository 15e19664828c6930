% # Sales (bills). by: bil, day, cat, man, prod, doc; shape: det (a line per
% # item sold under its group) or sum (a line per group). The selection
% # names the sale lines.
% set outer =
% if by == bil
%   set name = bill
%   set heading = Bill
%   set key = {bills.cash_no} + {bills.credit_no} + {bills.counter_no}
%   set label = {@bill} & '  ' & ToText({bills.inv_date}, "dd/MM/yy")
% elif by == day
%   set name = day
%   set heading = Day
%   set key = {bills.inv_date}
%   set label = ToText({bills.inv_date}, "dd/MM/yy")
% elif by == cat
%   set name = category
%   set heading = Category
%   set key = {@cat}
%   set label = {@cat}
% elif by == man
%   set name = manufacturer
%   set heading = Manufacturer
%   set key = {@man}
%   set label = {@man}
% elif by == prod
%   set name = product
%   set heading = Product
%   set key = {bills.mcode}
%   set label = {medicines.mname} & ' ' & ToText({medicines.packing})
% elif by == doc
%   set name = doctor
%   set heading = Doctor
%   set key = UpperCase(Trim({bills.doc_name}))
%   set label = UpperCase(Trim({bills.doc_name}))
% else
%   error unknown sales grouping ${by}
% end
% set det = 0
% if shape == det
%   set det = 1
%   set about = Sales by ${name}, a line per item sold
% else
%   set about = Sales by ${name}, a line per ${name}
% end
% include head.tpl about="${about}" title="Sales"
% set vx = ${W - 31}
% set ux = ${W - 53}
% include sales_source.tpl
% if by == bil
group name=day {bills.inv_date}
group name=op {bills.op}
% elif by == prod
group name=product {medicines.mname}
% end
group name=line ${key}
sort  {bills.code}

% include page_header.tpl
  text  x=0 y=14.5 w=100 "${heading}"
  text  x=${ux} y=14.5 w=20 align=right "Units"
  text  x=${vx} y=14.5 w=31 align=right "Value"
  line  x=0   y=19 w=${W}

% # A line per item: the group heads its items and its line of sums becomes
% # their total.
% if det
band group_header name=line height=6
  field x=0 y=1 w=150 bold ${label}

band detail height=4.5
  field x=4 w=40 {@bill}
  field x=46 w=80 {medicines.mname}
  field x=${ux} w=20 align=right {bills.sqty}
  field x=${vx} w=31 align=right fmt=0.00 {@value}

band group_footer name=line height=7
  line  x=${ux} y=0.5 w=53
  text  x=0 y=1.5 w=${ux} align=right bold "Total : "
% else
band group_footer name=line height=4.5
  field x=0 w=120 ${label}
% end
  field x=${ux}${det? y=1.5} w=20 align=right${det? bold} Sum({bills.sqty})
  field x=${vx}${det? y=1.5} w=31 align=right${det? bold} fmt=0.00 Sum({@value})

% include sales_footer.tpl
