% # The head of a generated template: what it is (`about`) on its paper, the
% # generator's note and the report line with its `title`. Sets W, the width
% # of the page in mm. Draft: 8.5 x 12 in continuous stationery, monospaced;
% # screen: A4, proportional.
% if screen
%   set W = 190
# ${about}; A4 layout for inkjet and laser printers.
% else
%   set W = 195
# ${about}; draft layout for 8.5 x 12 in continuous stationery.
% end
# Generated from tools/report_templates: change the template sources, not this file.
% if screen
report page=a4 margins=10,10,10,10 font="Sans Serif" size=9 title="${title}"
% else
report page=215.6x304.8 margins=10,8,10,8 font="Monospace" size=9 title="${title}"
% end

