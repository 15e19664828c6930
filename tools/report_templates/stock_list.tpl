% # The opening-stock and short-supplied lists (inventory). kind: opstk_alp,
% # opstk_dt (opening stock, op 1, on the days the screen selects),
% # shrt_sup, shrt_prod (short-supplied stock, status 6, at the purchase
% # rate).
% if kind in opstk_alp opstk_dt
%   set what = Opening Stock
%   set where = {inventory.op} = 1
%   set qty = ({inventory.p_sqty} + {inventory.p_fqty})
%   set qty_heading = Units
% else
%   set what = Short Supplied Products
%   set where = {inventory.stk_status} = 6
%   set qty = {inventory.p_sqty}
%   set qty_heading = Packs
% end
% set about = ${what}
% if kind == opstk_dt
%   set about = ${what} by the day of entry
% elif kind == shrt_sup
%   set about = ${what} grouped by supplier
% end
% include head.tpl about="${about}" title="${what}"
% set vx = ${W - 31}
% set rx = ${W - 53}
% set ux = ${W - 75}
from  inventory
join  medicines on {medicines.mcode} = {inventory.mcode}
left  ledger_acts as sup on {sup.code} = {inventory.supcode}
formula sup = IIf(IsNull({sup.name}), '-', {sup.name})
formula value = {inventory.p_sqty} * {inventory.p_rate}
where ${where}
% set outer =
% if kind == opstk_dt
%   set outer = day
group name=day {inventory.vdate}
% elif kind == shrt_sup
%   set outer = sup
group name=sup {@sup}
% end
group name=product {medicines.mname}
group name=pack {medicines.packing}
group name=pp {medicines.mcode}
group name=ppb {inventory.batch}
sort  {inventory.code}

% define columns
%   if kind == shrt_prod
%     include column.tpl x=0 w=60 heading=Product value={medicines.mname}
%     include column.tpl x=61 w=10 align=right heading=Pack value={medicines.packing}
%     include column.tpl x=73 w=40 heading=Supplier value={@sup}
%     include column.tpl x=115 w=18 heading=Batch value={inventory.batch}
%   elif kind == shrt_sup
%     include column.tpl x=0 w=70 heading=Product value={medicines.mname}
%     include column.tpl x=71 w=10 align=right heading=Pack value={medicines.packing}
%     include column.tpl x=83 w=22 heading=Batch value={inventory.batch}
%     include column.tpl x=106 w=14 heading="Bill No" value={inventory.pur_bill_no}
%   else
%     include column.tpl x=0 w=70 heading=Product value={medicines.mname}
%     include column.tpl x=71 w=10 align=right heading=Pack value={medicines.packing}
%     include column.tpl x=83 w=28 heading=Batch value={inventory.batch}
%     include column.tpl x=112 w=12 heading=Expiry value={inventory.exp_dt} fmt=MM/yy
%   end
%   include column.tpl x=${ux} w=20 align=right heading=${qty_heading} value=Sum(${qty})
%   include column.tpl x=${rx} w=20 align=right heading=Rate value={inventory.p_rate} fmt=0.00
% end
% include page_header.tpl
% include columns part=head y=14.5
  text  x=${vx} y=14.5 w=31 align=right "Value"
  line  x=0   y=19 w=${W}

% if outer == day
band group_header name=day height=6
  field x=0 y=1 w=100 bold "Date : " & ToText({inventory.vdate}, "dd/MM/yy")

% elif outer == sup
band group_header name=sup height=6
  field x=0 y=1 w=150 bold {@sup}

% end
band group_footer name=ppb height=4.5
% include columns part=value
  field x=${vx} w=31 align=right fmt=0.00 Sum({@value})

% if outer
band group_footer name=${outer} height=7
  line  x=${ux} y=0.5 w=75
  text  x=0 y=1.5 w=${ux} align=right bold "Total : "
  field x=${vx} y=1.5 w=31 align=right bold fmt=0.00 Sum({@value})

% end
band report_footer height=9
  line  x=0 y=1 w=${W}
  text  x=0 y=2.5 w=${ux} align=right bold "Grand Total : "
  field x=${vx} y=2.5 w=31 align=right bold fmt=0.00 Sum({@value})
