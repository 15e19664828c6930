% # A stock list. family: cstk (current shelf stock), astk (stock as on a
% # date, work table stk_rpt), xp (expired stock) or ns (products not sold);
% # word: the grouping (stock_words.tpl); depth: PP (by product and packing)
% # or PPB (and batch); pur: with the stock-in date (current stock only).
% # The formulas every stock template receives: hd1, hd2, l_cost (the value
% # expression, empty without a value basis), l_value (the same rounded to
% # the paisa, a stock row's value as the lists and the closing stock of the
% # final accounts add it up), l_cost_label ('' without one), v_total and
% # g_total (the group and grand total labels).
% if family == astk
%   set src = stk_rpt
%   set qty = {stk_rpt.sqty}
%   set inner = ppb
%   set what = Shelf Stock As On A Date
% elif family == ns
%   # The batches in stock (the stock rows, named `test` so that the value
%   # formulas of the screen apply to them) of products without a line in
%   # the connection's view `test` of the sales since the chosen day.
%   set src = test
%   set qty = {test.a_sqty}
%   set inner = ppb
%   set what = Products Not Sold
% elif family in cstk xp
%   set src = inventory
%   set qty = {inventory.a_sqty}
%   set inner = ppbm
%   set what = Shelf Stock
%   if family == xp
%     set what = Expired Stock
%   end
% else
%   error unknown stock family ${family}
% end
% include stock_words.tpl
% if depth == PP
%   set shape = by product and packing
% else
%   set shape = by product, packing and batch
% end
% include head.tpl about="${title} ${what}: ${shape}${pur?, with the stock-in date}" title="${title} ${what}"
% if family == ns
from  inventory as test
% else
from  ${src}
% end
join  medicines on {medicines.mcode} = {${src}.mcode}
% include joins
% # The expired stock's selection names the units itself; the others print
% # only batches with units on the shelf.
% if family == ns
left  test as sold on {sold.mcode} = {test.mcode}
where ${qty} > 0 and IsNull({sold.mcode})
% elif family != xp
where ${qty} > 0
% end
formula l_cost =
formula l_value =
formula l_cost_label =
formula v_total =
formula g_total =
% for g in ${outer}
group name=${g} {@${g}}
% end
% # Product name and packing, the product itself (pp: two makers' products
% # of one name and packing are two lines), then the batch (ppb, ppbm): a
% # level each on a field of its own, so that no key text is built per record.
group name=product {medicines.mname}
group name=pack {medicines.packing}
group name=pp {medicines.mcode}
% set line = pp
% if depth == PPB
%   set line = ${inner}
group name=${line} {${src}.batch}
% end
sort  {${src}.exp_dt}

% # The columns left of the units (column.tpl); the units and the value
% # stand at the right.
% define columns
%   if depth == PPB
%     include column.tpl x=0 w=70 heading=Product value={medicines.mname}
%     include column.tpl x=71 w=10 align=right heading=Pack value={medicines.packing}
%     include column.tpl x=83 w=28 heading=Batch value={${src}.batch}
%     include column.tpl x=112 w=12 heading=Expiry value={${src}.exp_dt} fmt=MM/yy
%     if pur
%       include column.tpl x=125 w=16 heading="In Date" value=Minimum({inventory.vdate}) fmt=dd/MM/yy
%     end
%   else
%     include column.tpl x=0 w=90 heading=Product value={medicines.mname}
%     include column.tpl x=92 w=12 align=right heading=Pack value={medicines.packing}
%   end
% end
% set ux = ${W - 53}
% set vx = ${W - 31}
band page_header height=25
  field x=0   y=0  w=${W} align=center bold {@co_name}
  field x=0   y=4.5 w=${W} align=center bold grow {@hd1}
  field x=0   y=9  w=${W} align=center {@hd2}
  field x=${W - 45} y=13.5 w=45 align=right "Page " & PageNumber
  line  x=0   y=18 w=${W}
% include columns part=head y=19
  text  x=${ux} y=19 w=20 align=right "Units"
  field x=${vx} y=19 w=31 align=right {@l_cost_label}
  line  x=0   y=23.5 w=${W}

% set level = 0
% for g in ${outer}
band group_header name=${g} height=6
%   if g == month
  field x=4 y=1 w=100 bold "Expiry " & ToText({inventory.exp_dt}, "MM/yy")
%   else
  field x=${level} y=1 w=150 bold {@${g}}
%   end

%   set level = ${level + 4}
% end
band group_footer name=${line} height=4.5
% include columns part=value
  field x=${ux} w=20 align=right Sum(${qty})
  field x=${vx} w=31 align=right fmt=0.00 suppress="{@l_cost_label} = ''" Sum({@l_value})

% # Outer groups close innermost first.
% for g in reverse ${outer}
band group_footer name=${g} height=7
  line  x=${ux} y=0.5 w=53
  field x=0 y=1.5 w=${ux} align=right bold {@v_total}
  field x=${ux} y=1.5 w=20 align=right bold Sum(${qty})
  field x=${vx} y=1.5 w=31 align=right bold fmt=0.00 suppress="{@l_cost_label} = ''" Sum({@l_value})

% end
% # What the value differs from the closing stock of the final accounts
% # by, where the screens' rules make it differ (docs/reports.md).
% set foot =
% if family == cstk
%   set foot = Every stock type on the shelf is listed; the closing stock of the final accounts counts stock in hand (types below 6) alone.
% elif family == astk
%   set foot = Valued at the costs as kept, to four places; the closing stock of the final accounts counts stock in hand (types below 6) alone.
% end
% if foot
band report_footer height=13
% else
band report_footer height=9
% end
  line  x=0 y=1 w=${W}
  field x=0 y=2.5 w=${ux} align=right bold {@g_total}
  field x=${ux} y=2.5 w=20 align=right bold Sum(${qty})
  field x=${vx} y=2.5 w=31 align=right bold fmt=0.00 suppress="{@l_cost_label} = ''" Sum({@l_value})
% if foot
  field x=0 y=8 w=${W} grow suppress="{@l_cost_label} = ''" "${foot}"
% end
