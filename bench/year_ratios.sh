#!/bin/bash
# The year figures on a generated year and on four times it, in rounds: each
# round runs the figures in four groups, each group on both data files back
# to back (the first file first in odd rounds, the other first in even
# ones), so that a machine whose speed drifts from minute to minute slows
# both sizes of a figure alike; an even number of rounds runs each size
# first as often as second. Prints each figure's medians and ratio in every
# round and the median of its ratios, marking a median over 4.5.
#
#   TARVO_BENCH_PORT=… TARVO_BENCH_USER=… PGPASSWORD=… \
#     bench/year_ratios.sh build/bench/tarvo_bench year1 year4 4 > ratios.txt
#
# The two data files are `tarvo-gen`'s (docs/performance.md, "The
# generated year"); the bench measures on copies of them. TARVO_BENCH_CALLS
# is 10 unless set. The raw output of every run goes to standard error.
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 BENCH YEAR FOUR_TIMES [ROUNDS]" >&2
    exit 2
fi
bench=$1
one=$2
four=$3
rounds=${4:-2}
export TARVO_BENCH_CALLS=${TARVO_BENCH_CALLS:-10}

groups=(
    '^(books/(cash_book_year|ledger_print_all_year|ledger_print_busy|ledger_zoom_busy|payables_all|receivables_all|trial_balance_year)|final/(balance_sheet_year|trading_pl_year))/'
    '^(vat/(register_all_year|register_vat_format_year|summary_year|summary_year_all)|reports/(agewise_list|bank_statement|expired_stock|product_input))/'
    '^reports/(product_sales_summary_year|profit_billwise_month|profit_billwise_year|profit_billwise_year_preview|profit_daywise_year|profit_monthwise_year)/'
    '^reports/(sales_bill_summary_month|sales_bill_summary_year|sales_day_summary_month|sales_day_summary_year|sold_item_list_month|stock_as_on_mid_year|stock_as_on_year_end|stock_current|transaction_graph)/'
)

runs=$(mktemp)
trap 'rm -f "$runs"' EXIT
for ((r = 1; r <= rounds; r++)); do
    for g in "${groups[@]}"; do
        if ((r % 2)); then files=("$one" "$four"); else files=("$four" "$one"); fi
        for f in "${files[@]}"; do
            size=1
            [ "$f" = "$four" ] && size=4
            echo "== round $r size $size $(date +%H:%M:%S) load $(cut -d' ' -f1 /proc/loadavg)" | tee -a "$runs" >&2
            out=$(TARVO_BENCH_DATABASE=$f "$bench" --benchmark_filter="$g" --benchmark_format=console 2>&1) ||
                true
            printf '%s\n' "$out" >&2
            grep -E '^[a-z_]+/[a-z_0-9]+/iterations' <<<"$out" >>"$runs" || true
        done
    done
done

# A figure's line: "<name>/iterations:N/manual_time … median_us=12.3k …";
# the figures' floors and fills are not year figures.
awk '
function us(v) {
    if (v ~ /k$/) return substr(v, 1, length(v) - 1) * 1e3
    if (v ~ /M$/) return substr(v, 1, length(v) - 1) * 1e6
    return v + 0
}
/^== round/ { round = $3; size = $5; next }
{
    split($1, part, "/iterations")
    name = part[1]
    if (name ~ /_floor$|_fill$/) next
    m = $0
    sub(/.*median_us=/, "", m)
    sub(/ .*/, "", m)
    ms[name, round, size] = us(m) / 1000
    names[name] = 1
    if (round > last) last = round
}
END {
    for (name in names) {
        n = 0
        line = ""
        for (r = 1; r <= last; r++) {
            a = name SUBSEP r SUBSEP 1
            b = name SUBSEP r SUBSEP 4
            if (!(a in ms) || !(b in ms)) continue
            ratios[++n] = ms[b] / ms[a]
            line = line sprintf("  %.1f %.1f (%.2f)", ms[a], ms[b], ms[b] / ms[a])
        }
        if (n == 0) continue
        for (i = 1; i <= n; i++)
            for (j = i + 1; j <= n; j++)
                if (ratios[j] < ratios[i]) { t = ratios[i]; ratios[i] = ratios[j]; ratios[j] = t }
        median = n % 2 ? ratios[(n + 1) / 2] : (ratios[n / 2] + ratios[n / 2 + 1]) / 2
        printf "%-45s median %.2f%s |%s\n", name, median, (median > 4.5 ? " OVER" : ""), line
    }
}' "$runs" | sort
