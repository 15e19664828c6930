% # One column of a list: its heading at `y` of the page header (part=head)
% # or its value in a band (part=value). align=right right-aligns it; fmt is
% # the value's format.
% param align =
% param fmt =
% if part == head
  text  x=${x} y=${y} w=${w}${align? align=${align}} "${heading}"
% else
  field x=${x} w=${w}${align? align=${align}}${fmt? fmt=${fmt}} ${value}
% end
