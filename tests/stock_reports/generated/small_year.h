// The small generated year the reports over a generated year are read on:
// a hundred and fifty products, sixty purchase bills, a dozen credit bills
// for each of five customers; the number of cash and counter bills and the
// seed are each test's own.
#pragma once

#include "datagen/generator.h"

namespace tarvo::test {

inline gen::Sizes small_generated_year(int sale_bills, long long seed)
{
    gen::Sizes s;
    s.products = 150;
    s.manufacturers = 6;
    s.suppliers = 4;
    s.customers = 5;
    s.bills = 60;
    s.lines_per_bill = 4;
    s.credit_bills_per_customer = 12;
    s.sale_bills = sale_bills;
    s.seed = seed;
    return s;
}

}  // namespace tarvo::test
