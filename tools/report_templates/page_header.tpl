% # The page header of the lists: company, heading and page number above a
% # rule; the column headings follow from y=14.5.
band page_header height=20
  field x=0   y=0  w=${W} align=center bold {@co_name}
  field x=0   y=4.5 w=${W} align=center bold grow {@hd1}
  field x=${W - 45} y=9 w=45 align=right "Page " & PageNumber
  line  x=0   y=13.5 w=${W}
