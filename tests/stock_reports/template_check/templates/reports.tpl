% file kept.rpt line.tpl text=kept
% file edited.rpt line.tpl text="as made"
% file missing.rpt line.tpl text=missing
