% # The generated report templates: each `file` line makes one file of the
% # reports folder from a template of this folder, with the parameters the
% # loops around it and its own name=value give. `screen` 1 is the A4 layout
% # for inkjet and laser printers (the files ending _s or _S), 0 the draft
% # layout for 8.5 x 12 in continuous stationery.
%
% # Current shelf stock (inventory) and stock as on a date (work table
% # stk_rpt): a layout per grouping word, by product and packing (PP) or down
% # to the batch (PPB); current stock also with the stock-in date (_pur).
% for word in alp sup man cat rak
%   for depth in PP PPB
%     for screen in 0 1
%       for pur in 0 1
%         file stk_rpts/cstk_${word}_${depth}${pur?_pur}${screen?_s}.rpt stock.tpl family=cstk
%       end
%       file stk_rpts/astk_${word}_${depth}${screen?_s}.rpt stock.tpl family=astk pur=0
%     end
%   end
% end
%
% # Current stock valued by VAT rate and manufacturer.
% for screen in 0 1
%   file stk_rpts/cstk_man_tax${screen?_s}.rpt stock_by_tax.tpl
% end
%
% # Expired stock (inventory, the selection names the rows), down to the batch.
% for word in alp sup man cat rak supm
%   for screen in 0 1
%     file xp_rpt/cstk_${word}_ppb${screen?_s}.rpt stock.tpl family=xp depth=PPB pur=0
%   end
% end
%
% # Products not sold since a day: by batch, and by product and packing (_sum).
% for word in alp sup man
%   for screen in 0 1
%     file stk_rpts/prod_NS_${word}${screen?_s}.rpt stock.tpl family=ns depth=PPB pur=0
%     file stk_rpts/prod_NS_${word}_sum${screen?_s}.rpt stock.tpl family=ns depth=PP pur=0
%   end
% end
%
% # The stock statement for the bank (work table bnk_stk_rpt), the opening
% # stock and the short-supplied stock (inventory).
% for screen in 0 1
%   file stk_rpts/bstk_M${screen?_S}.rpt bank.tpl grouping=M
%   file stk_rpts/bstk_PM${screen?_S}.rpt bank.tpl grouping=PM
%   file stk_rpts/opstk_alp_ppb${screen?_S}.rpt stock_list.tpl kind=opstk_alp
%   file stk_rpts/opstk_dt_ppb${screen?_S}.rpt stock_list.tpl kind=opstk_dt
%   file stk_rpts/shrt_sup${screen?_S}.rpt stock_list.tpl kind=shrt_sup
%   file stk_rpts/shrt_prod${screen?_S}.rpt stock_list.tpl kind=shrt_prod
% end
%
% # Profit analysis, product-wise sales and sales (the sale lines, bills).
% for screen in 0 1
%   for format in BILL_itemWISE BILLWISE daywise monwise docwise
%     file sal_rpts/PROFIT_${format}${screen?_s}.rpt profit.tpl
%   end
%   for format in day sum bat cat
%     file sal_rpts/prod_sal_${format}${screen?_s}.rpt product_sales.tpl
%   end
%   for by in bil day cat man doc
%     for shape in det sum
%       file sal_rpts/sal_${by}_${shape}${screen?_s}.rpt sales.tpl
%     end
%   end
%   file sal_rpts/sal_prod_det${screen?_s}.rpt sales.tpl by=prod shape=det
% end
%
% # Cash collection by user (work table cash_col), in detail and summed.
% for summary in 0 1
%   for screen in 0 1
%     file sal_rpts/cash_col${summary?_sum}${screen?_s}.rpt cash_col.tpl
%   end
% end
%
% # The sold item list (work table kalmir), draft only.
% file sal_rpts/sold_item.rpt sold_items.tpl by_supplier=0 screen=0
% file sal_rpts/sold_item1.rpt sold_items.tpl by_supplier=1 screen=0
