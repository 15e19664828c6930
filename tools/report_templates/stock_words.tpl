% # The grouping words of the stock lists. For `word`, sets the heading of the
% # report (`title`) and its outer groups (`outer`, each keyed on the formula
% # of its name), and defines `joins`: the joins and formulas that name them.
% # `src` is the table the list reads; the supplier of a row is its supcode,
% # the product's manufacturer, category and rack come from medicines.
% if word == alp
%   set title = Alphabetical
%   set outer =
%   define joins
%   end
% elif word == sup
%   set title = Supplierwise
%   set outer = sup
%   define joins
left  ledger_acts as sup on {sup.code} = {${src}.supcode}
formula sup = IIf(IsNull({sup.name}), '-', {sup.name})
%     if family == xp
formula month = Year({inventory.exp_dt}) * 100 + Month({inventory.exp_dt})
%     end
%   end
%   if family == xp
%     # Expired stock: the supplier, then the month of expiry.
%     set title = Supplierwise, Grouped By Month
%     set outer = sup month
%   end
% elif word == supm
%   set title = Supplierwise, Grouped By Manufacturer
%   set outer = sup man
%   define joins
left  ledger_acts as sup on {sup.code} = {${src}.supcode}
left  manufactures on {manufactures.man_code} = {medicines.man}
formula sup = IIf(IsNull({sup.name}), '-', {sup.name})
formula man = IIf(IsNull({manufactures.man_name}), '-', {manufactures.man_name})
%   end
% elif word == man
%   set title = Manufacturerwise
%   set outer = man
%   define joins
left  manufactures on {manufactures.man_code} = {medicines.man}
formula man = IIf(IsNull({manufactures.man_name}), '-', {manufactures.man_name})
%   end
% elif word == cat
%   set title = Categorywise
%   set outer = cat
%   define joins
left  prod_cat on {prod_cat.prod_cat_code} = {medicines.category}
formula cat = IIf(IsNull({prod_cat.prod_cat_name}), '-', {prod_cat.prod_cat_name})
%   end
% elif word == rak
%   set title = Rackwise
%   set outer = rak
%   define joins
left  rak on {rak.code} = {medicines.rack_id}
formula rak = IIf(IsNull({rak.name}), '-', {rak.name})
%   end
% else
%   error unknown grouping word ${word}
% end
