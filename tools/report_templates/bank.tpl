% # The stock statement for the bank (work table bnk_stk_rpt), by
% # manufacturer (grouping M) or with each product under its manufacturer
% # (PM), valued at the landed cost without tax.
% if grouping == M
%   set what = Grouped By Manufacturer
% else
%   set what = With Product Details, Manufacturerwise
% end
% include head.tpl about="Stock statement for the bank, ${what}" title="Stock Statement For Bank"
% set vx = ${W - 31}
% set rx = ${W - 53}
% set ux = ${W - 75}
from  bnk_stk_rpt
join  medicines on {medicines.mcode} = {bnk_stk_rpt.mcode}
left  manufactures on {manufactures.man_code} = {medicines.man}
where {bnk_stk_rpt.sqty} > 0
formula man = IIf(IsNull({manufactures.man_name}), '-', {manufactures.man_name})
formula value = {bnk_stk_rpt.sqty} * {bnk_stk_rpt.l_cost_no_tax}
group name=man {@man}
% if grouping == PM
group name=product {medicines.mname}
group name=pack {medicines.packing}
group name=pp {medicines.mcode}
% end

% include page_header.tpl
% if grouping == PM
  text  x=0   y=14.5 w=90 "Manufacturer / Product"
  text  x=92  y=14.5 w=12 align=right "Pack"
  text  x=${rx} y=14.5 w=20 align=right "Rate"
% else
  text  x=0   y=14.5 w=90 "Manufacturer"
% end
  text  x=${ux} y=14.5 w=20 align=right "Units"
  text  x=${vx} y=14.5 w=31 align=right "Value"
  line  x=0   y=19 w=${W}

% if grouping == PM
band group_header name=man height=6
  field x=0 y=1 w=150 bold {@man}

band group_footer name=pp height=4.5
  field x=4   w=86 {medicines.mname}
  field x=92  w=12 align=right {medicines.packing}
  field x=${ux} w=20 align=right Sum({bnk_stk_rpt.sqty})
  field x=${rx} w=20 align=right fmt=0.00 {bnk_stk_rpt.l_cost_no_tax}
  field x=${vx} w=31 align=right fmt=0.00 Sum({@value})

band group_footer name=man height=7
  line  x=${ux} y=0.5 w=75
  text  x=0 y=1.5 w=${ux} align=right bold "Manufacturer Total : "
  field x=${ux} y=1.5 w=20 align=right bold Sum({bnk_stk_rpt.sqty})
  field x=${vx} y=1.5 w=31 align=right bold fmt=0.00 Sum({@value})

% else
band group_footer name=man height=4.5
  field x=0   w=90 {@man}
  field x=${ux} w=20 align=right Sum({bnk_stk_rpt.sqty})
  field x=${vx} w=31 align=right fmt=0.00 Sum({@value})

% end
band report_footer height=9
  line  x=0 y=1 w=${W}
  text  x=0 y=2.5 w=${ux} align=right bold "Grand Total : "
  field x=${ux} y=2.5 w=20 align=right bold Sum({bnk_stk_rpt.sqty})
  field x=${vx} y=2.5 w=31 align=right bold fmt=0.00 Sum({@value})
