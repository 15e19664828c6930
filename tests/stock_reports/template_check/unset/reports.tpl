% file kept.rpt line.tpl
