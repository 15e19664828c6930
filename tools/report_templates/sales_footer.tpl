% # The grand total of units and value of the sales templates, and the rule
% # the values follow.
band report_footer height=13
  line  x=0 y=1 w=${W}
  text  x=0 y=2.5 w=${ux} align=right bold "Grand Total : "
  field x=${ux} y=2.5 w=20 align=right bold Sum({bills.sqty})
  field x=${vx} y=2.5 w=31 align=right bold fmt=0.00 Sum({@value})
  field x=0 y=8 w=${W} grow "Sale values: the amounts billed less each bill's VAT as booked (rounded once a bill and VAT class)."
