% # The sold item list (work table kalmir, in the list's order, which its
% # sl_no numbers). By manufacturer the heading rows carry only the name;
% # by supplier (by_supplier 1) every row carries its supplier. `sold` and `stock` are
% # the columns the user chose to print (empty: left out).
% if by_supplier
%   include head.tpl about="Sold item list by main supplier" title="Sold Item List"
% else
%   include head.tpl about="Sold item list by manufacturer" title="Sold Item List"
% end
from  kalmir
sort  {kalmir.sl_no}

% include page_header.tpl
% if by_supplier
  text  x=0 y=14.5 w=70 "Supplier"
  text  x=72 y=14.5 w=70 "Product"
%   set px = 72
% else
  text  x=0 y=14.5 w=100 "Product"
%   set px = 4
% end
  text  x=145 y=14.5 w=12 align=right "Pack"
  text  x=159 y=14.5 w=17 align=right "Sold"
  text  x=178 y=14.5 w=17 align=right "Stock"
  line  x=0   y=19 w=${W}

band detail height=4.5
% if by_supplier
  field x=0 w=70 {kalmir.man_name}
% else
  field x=0 w=100 bold suppress="{kalmir.mname} <> '-'" {kalmir.man_name}
% end
  field x=${px} w=70 suppress="{kalmir.mname} = '-'" {kalmir.mname}
  field x=145 w=12 align=right suppress="{kalmir.mname} = '-'" {kalmir.packing}
  field x=159 w=17 align=right suppress="{kalmir.mname} = '-'" {@sold}
  field x=178 w=17 align=right suppress="{kalmir.mname} = '-'" {@stock}
