% # Current stock valued by VAT rate and manufacturer (inventory), in a
% # layout of its own for each paper: the draft for continuous stationery
% # (W 195) and the A4 page with boxed headings (W 186). The value columns
% # are one list per paper below, put into the page header, the
% # manufacturer's line, the rate's total and the grand total.
% if screen
# Current stock valued by VAT rate and manufacturer: "Screen / Inkjet /
# Laser" layout.
report page=a4 margins=12,12,12,12 font="Sans Serif" size=9 title="Stock Value Grouped By Tax"
% else
# Current stock valued by VAT rate and manufacturer: draft layout for
# 8.5 x 12 in continuous stationery. Heading in hd1.
report page=215.6x304.8 margins=10,8,10,8 font="Monospace" size=9 title="Stock Value Grouped By Tax"
% end

from  inventory
join  medicines on {medicines.mcode} = {inventory.mcode}
left  manufactures on {manufactures.man_code} = {medicines.man}
where {inventory.a_sqty} > 0
group name=tax {inventory.tax_rate}
group name=man {manufactures.man_name}
sort  {medicines.mname}

% if not screen
# Units in stock at landed cost without and with tax, and at the sale rate,
# each stock row's to the paisa.
% end
% # A stock row's value to the paisa, as the other stock lists and the
% # closing stock of the final accounts add it up.
formula cost     = Round({inventory.a_sqty} * {inventory.l_cost_no_tax}, 2)
formula cost_tax = Round({inventory.a_sqty} * {inventory.l_cost_tax}, 2)
formula sale     = Round({inventory.a_sqty} * {inventory.rate}, 2)

% # One value column: its heading (part=head), its value on the
% # manufacturer's line (part=line) or in a total at `y` (part=total).
% define value_column
%   param fmt =
%   if part == head
  text  x=${x:3} y=${y} w=${w}  align=right${screen? bold} "${heading}"
%   elif part == line
  field x=${x:3}${screen? y=0.5} w=${w} align=right${fmt? fmt=${fmt}} ${value}
%   else
  field x=${x:3} y=${y} w=${w} align=right bold${fmt? fmt=${fmt}} ${value}
%   end
% end
% define value_columns
%   if screen
%     include value_column x=74 w=22 heading=Units value=Sum({inventory.a_sqty})
%     include value_column x=98 w=28 heading=Cost value=Sum({@cost}) fmt=0.00
%     include value_column x=128 w=28 heading="Cost + Tax" value=Sum({@cost_tax}) fmt=0.00
%     include value_column x=158 w=27 heading="Sale Value" value=Sum({@sale}) fmt=0.00
%   else
%     include value_column x=77 w=22 heading=Units value=Sum({inventory.a_sqty})
%     include value_column x=101 w=30 heading=Cost value=Sum({@cost}) fmt=0.00
%     include value_column x=133 w=30 heading="Cost + Tax" value=Sum({@cost_tax}) fmt=0.00
%     include value_column x=165 w=30 heading="Sale Value" value=Sum({@sale}) fmt=0.00
%   end
% end
% if screen
band page_header height=24
  field x=0   y=0  w=186 align=center size=12 bold {@co_name}
  field x=0   y=6  w=186 align=center size=12 bold {@hd1}
  field x=126 y=12 w=60  align=right size=8 "Page " & PageNumber & " of " & TotalPageCount
  box   x=0   y=17 w=186 h=6.5
  text  x=2   y=18 w=70  bold "Manufacturer"
%   include value_columns part=head y=18

band group_header name=tax height=7
  field x=2 y=1.5 w=184 size=10 bold "VAT " & ToText({inventory.tax_rate}, 2) & " %"

band group_footer name=man height=5
  field x=6   y=0.5 w=66 {manufactures.man_name}
%   include value_columns part=line

band group_footer name=tax height=8
  line  x=74 y=0.5 w=112 pen=0.1
  field x=2   y=1.5 w=70 bold "Total VAT " & ToText({inventory.tax_rate}, 2) & " %"
%   include value_columns part=total y=1.5

band report_footer height=10
  box   x=0 y=1 w=186 h=7
  text  x=2   y=2.5 w=70 bold "GRAND TOTAL"
%   include value_columns part=total y=2.5
% else
band page_header height=20
  field x=0   y=0  w=195 align=center bold {@co_name}
  field x=0   y=5  w=195 align=center bold {@hd1}
  field x=150 y=10 w=45  align=right "Page " & PageNumber
  line  x=0   y=14 w=195
  text  x=0   y=15 w=75  "Manufacturer"
%   include value_columns part=head y=15
  line  x=0   y=19.5 w=195

band group_header name=tax height=6
  field x=0 y=1 w=195 bold "VAT " & ToText({inventory.tax_rate}, 2) & " %"

band group_footer name=man height=4.5
  field x=2   w=73 {manufactures.man_name}
%   include value_columns part=line

band group_footer name=tax height=7
  line  x=77 y=0.5 w=118
  field x=0   y=1.5 w=75 bold "Total VAT " & ToText({inventory.tax_rate}, 2) & " %"
%   include value_columns part=total y=1.5

band report_footer height=9
  line  x=0 y=1 w=195
  text  x=0   y=2.5 w=75 bold "GRAND TOTAL"
%   include value_columns part=total y=2.5
% end
