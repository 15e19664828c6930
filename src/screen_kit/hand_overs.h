// What a screen hands a screen of another subsystem that it opens by name
// through the desk (`Desk::hand_over`): one type per receiving screen.
#pragma once

namespace tarvo {

// "Bar Code Printing" (`bar_code`): the labels of a saved stock-in entry's
// rows, by its voucher number, or else of one stock row.
struct LabelSource {
    long voucher = 0;    // 1 or more: the entry's rows
    long stock_row = 0;  // the `inventory` row, when no voucher is named
};

// "Product Listing" (`frm_prod`): the products of one manufacturer.
struct ManufacturerProducts {
    long man_code = 0;
};

}  // namespace tarvo
