% # A sale line's bill as the sales lists name it: its kind and number.
formula bill = IIf({bills.cash_no} > 0, 'Cash ' & ToText({bills.cash_no}), IIf({bills.credit_no} > 0, 'Credit ' & ToText({bills.credit_no}), 'Counter ' & ToText({bills.counter_no})))
