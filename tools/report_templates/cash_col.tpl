% # Cash collection by user (work table cash_col: op 1 cash bills, 2 credit
% # notes). The detailed form (summary 0) lists every document under its
% # kind; the summary gives each kind's totals. Both end with the
% # collection: bills less notes.
% include head.tpl about="Cash collection by user${summary?, summary}" title="Userwise Cash Collection"
% set ax = ${W - 25}
from  cash_col
formula kind = IIf({cash_col.op} = 1, 'Cash Bills', 'Credit Notes')
formula signed = IIf({cash_col.op} = 1, {cash_col.amount}, 0 - {cash_col.amount})
group name=kind {@kind}
sort  {cash_col.bill_cr_no}

% include page_header.tpl
  field x=0 y=14.5 w=${W} {@hd2}
  line  x=0   y=19 w=${W}

band group_header name=kind height=9
  field x=0 y=1 w=60 bold {@kind}
  text  x=0  y=5 w=20 "No"
  text  x=20 y=5 w=20 "Date"
  text  x=42 y=5 w=22 align=right "Low"
  text  x=66 y=5 w=22 align=right "High"
  text  x=90 y=5 w=22 align=right "Exempt"
  text  x=114 y=5 w=22 align=right "VAT Low"
  text  x=138 y=5 w=22 align=right "VAT High"
  text  x=${ax} y=5 w=25 align=right "Amount"

% if not summary
band detail height=4.5
  field x=0 w=20 {cash_col.bill_cr_no}
  field x=20 w=20 ToText({cash_col.bill_dt}, "dd/MM/yy")
  field x=42 w=22 align=right fmt=0.00 {cash_col.v_sal_4}
  field x=66 w=22 align=right fmt=0.00 {cash_col.v_sal_12}
  field x=90 w=22 align=right fmt=0.00 {cash_col.te_sal}
  field x=114 w=22 align=right fmt=0.00 {cash_col.vat_4}
  field x=138 w=22 align=right fmt=0.00 {cash_col.vat_12}
  field x=${ax} w=25 align=right fmt=0.00 {cash_col.amount}

% end
band group_footer name=kind height=6
  text  x=0 y=1 w=40 bold "Total"
  field x=42 y=1 w=22 align=right bold fmt=0.00 Sum({cash_col.v_sal_4})
  field x=66 y=1 w=22 align=right bold fmt=0.00 Sum({cash_col.v_sal_12})
  field x=90 y=1 w=22 align=right bold fmt=0.00 Sum({cash_col.te_sal})
  field x=114 y=1 w=22 align=right bold fmt=0.00 Sum({cash_col.vat_4})
  field x=138 y=1 w=22 align=right bold fmt=0.00 Sum({cash_col.vat_12})
  field x=${ax} y=1 w=25 align=right bold fmt=0.00 Sum({cash_col.amount})

band report_footer height=9
  line  x=0 y=1 w=${W}
  text  x=0 y=2.5 w=${ax} align=right bold "Total Collection : "
  field x=${ax} y=2.5 w=25 align=right bold fmt=0.00 Sum({@signed})
