% # Product-wise sales. format: day (one product's lines by day, with the
% # bills), sum (every product), bat (one product by batch), cat (every
% # product by category). Units and the value without VAT.
% if format == day
%   set about = Sales of a product day by day, with the bills
% elif format == sum
%   set about = Sales by product
% elif format == bat
%   set about = Sales of a product batch by batch
% elif format == cat
%   set about = Sales by category and product
% else
%   error unknown product sales format ${format}
% end
% include head.tpl about="${about}" title="Productwise Sales"
% set vx = ${W - 31}
% set ux = ${W - 53}
% include sales_source.tpl by=${format}
% set outer =
% if format == day
%   set outer = day
group name=day {bills.inv_date}
% elif format == bat
group name=line {bills.batch}
% else
%   if format == cat
%     set outer = cat
group name=cat {@cat}
%   end
group name=product {medicines.mname}
group name=pack {medicines.packing}
group name=line {medicines.mcode}
% end
sort  {bills.code}

% define columns
%   if format == day
%     include column.tpl x=0 w=60 heading=Bill value={@bill}
%     include column.tpl x=62 w=60 heading=Product value={medicines.mname}
%   elif format == bat
%     include column.tpl x=0 w=90 heading=Product value={medicines.mname}
%     include column.tpl x=92 w=30 heading=Batch value={bills.batch}
%     include column.tpl x=124 w=14 heading=Expiry value={bills.exp_dt} fmt=MM/yy
%   else
%     include column.tpl x=0 w=90 heading=Product value={medicines.mname}
%     include column.tpl x=92 w=12 align=right heading=Pack value={medicines.packing}
%   end
% end
% include page_header.tpl
% include columns part=head y=14.5
  text  x=${ux} y=14.5 w=20 align=right "Units"
  text  x=${vx} y=14.5 w=31 align=right "Value"
  line  x=0   y=19 w=${W}

% if outer == day
band group_header name=day height=6
  field x=0 y=1 w=100 bold ToText({bills.inv_date}, "dd/MM/yy")

band detail height=4.5
% include columns part=value
  field x=${ux} w=20 align=right {bills.sqty}
  field x=${vx} w=31 align=right fmt=0.00 {@value}

% else
%   if outer == cat
band group_header name=cat height=6
  field x=0 y=1 w=150 bold {@cat}

%   end
band group_footer name=line height=4.5
% include columns part=value
  field x=${ux} w=20 align=right Sum({bills.sqty})
  field x=${vx} w=31 align=right fmt=0.00 Sum({@value})

% end
% if outer
band group_footer name=${outer} height=7
  line  x=${ux} y=0.5 w=53
  text  x=0 y=1.5 w=${ux} align=right bold "Total : "
  field x=${ux} y=1.5 w=20 align=right bold Sum({bills.sqty})
  field x=${vx} y=1.5 w=31 align=right bold fmt=0.00 Sum({@value})

% end
% include sales_footer.tpl
