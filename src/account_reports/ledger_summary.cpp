#include "ledger_summary.h"

#include "core/copy_binary.h"
#include "core/cursor.h"
#include "core/db.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace tarvo::account_reports {

namespace {

// The data file keeps each voucher's effect on each account it names
// (`voucher_effects`, by day, type, option and bills, in paise), so a
// voucher's summary is the grouping of its few kept rows for the account.
// Only the rows that can count are read: those of the period that are of
// a numbered voucher (whose effect is all its rows of the period, whatever
// their option: the opening holds those dated before it) or of the option.
// They come in the order of the kept rows' key, a voucher's rows together
// and an account's vouchers together, and are grouped, numbered and run
// through here an account at a time. On the server the grouping, the sort
// into each account's order, the numbering with the running balance and
// the join to the openings took 1.8 s for every ledger of the year; read
// and written back they take about 0.7 s.
const char* const kept_rows_sql = R"sql(
select e.act, e.vno, e.vdate - ?::date as day, e.v_type, e.unact, e.bill_no, e.pur_bill_no, e.cents
  from voucher_effects e
 where e.act = any(?::integer[]) and e.vdate >= ? and e.vdate < ?
   and (e.vno is not null or ?::integer < 0 or e.unact = ?)
 order by e.act, e.vno
)sql";

// A text kept for the account being written: where it starts among the
// account's texts and its size, or one of the summary's own words.
struct Text {
    static constexpr std::int32_t none = -1, dash = -2, zero = -3;
    std::uint32_t at = 0;
    std::int32_t size = none;
};

struct Voucher {
    std::int32_t day = 0;  // the last day of its summarised rows
    std::int32_t vno = 0;
    bool numbered = false;
    bool summarised = false;
    std::uint8_t type = 0;  // its greatest summarised type's place among the types
    Text bill, pur_bill;    // the greatest of its summarised rows'
    std::int64_t cents = 0;
};

// The summary rows of one run, written an account at a time.
class SummaryWriter {
public:
    SummaryWriter(Db& db, const SummaryRun& run) : db_(db), run_(run), m_(*run.member)
    {
        // The types in the server's order of texts (the data file's
        // collation is C.UTF-8, the order of their bytes), so that a
        // voucher's greatest type is the greatest place.
        for (const QString& t : run.types) types_.push_back(t.toStdString());
        std::sort(types_.begin(), types_.end());
        first_day_ = BinaryRows::days_from_2000(run.from);
    }

    // One kept row of `act`, in the statement's order.
    void take(const CursorReader::Piece& p, int i)
    {
        const std::int32_t act = std::int32_t(p.whole(i, 0));
        const bool numbered = !p.is_null(i, 1);
        const std::int32_t vno = std::int32_t(p.whole(i, 1));
        if (!has_account_ || act != act_) {
            end_account();
            act_ = act;
            has_account_ = true;
        } else if (numbered == open_.numbered && (!numbered || vno == open_.vno)) {
            add_row(p, i);
            return;
        }
        end_voucher();
        open_ = Voucher{};
        open_.numbered = numbered;
        open_.vno = vno;
        has_voucher_ = true;
        add_row(p, i);
    }

    // The lines made so far, for the server once they are worth a COPY.
    bool worth_sending() const { return lines_.size() >= (1 << 20); }

    void send()
    {
        lines_.send(
            db_, QString("copy pg_temp.ledger_prt (sl_no, vdate, v_type, vno, rec_amt, pay_amt, run_total, "
                         "bill_no, chqno, is_sum%1) from stdin (format binary)")
                     .arg(m_.writes_act ? ", act" : ""));
    }

    // Ends the last account and returns each account summarised with its
    // effects' sizes added up.
    std::map<long, Money> finish()
    {
        end_account();
        send();
        std::map<long, Money> out;
        constexpr __int128 most = INT64_MAX / 100;
        for (const auto& [a, paise] : held_)
            out[a] = Money::from_units(std::int64_t(std::min(paise, most) * 100));
        return out;
    }

private:
    void add_row(const CursorReader::Piece& p, int i)
    {
        if (__builtin_add_overflow(open_.cents, p.whole(i, 7), &open_.cents))
            throw DbError("22003", "a voucher's effect is out of range");
        const bool of_option = run_.option < 0 || (!p.is_null(i, 4) && p.whole(i, 4) == run_.option);
        const auto type = std::find(types_.begin(), types_.end(), p.text(i, 3));
        if (!of_option || p.is_null(i, 3) || type == types_.end())
            return;
        const std::int32_t day = std::int32_t(p.whole(i, 2));
        const auto place = std::uint8_t(type - types_.begin());
        open_.day = open_.summarised ? std::max(open_.day, day) : day;
        open_.type = open_.summarised ? std::max(open_.type, place) : place;
        open_.summarised = true;
        for (auto [column, kept] : {std::pair{5, &open_.bill}, std::pair{6, &open_.pur_bill}}) {
            if (p.is_null(i, column))
                continue;
            const std::string_view t = p.text(i, column);
            if (kept->size != Text::none && t <= text(*kept))
                continue;
            *kept = Text{std::uint32_t(texts_.size()), std::int32_t(t.size())};
            texts_ += t;
        }
    }

    Money opening(long act) const
    {
        const auto o = run_.openings->find(act);
        return o == run_.openings->end() ? Money{} : o->second;
    }

    std::string_view text(const Text& t) const
    {
        switch (t.size) {
            case Text::none:
            case Text::dash:
                return "-";
            case Text::zero:
                return "0";
            default:
                return std::string_view(texts_).substr(t.at, size_t(t.size));
        }
    }

    // A voucher is summarised when some row is of a summarised type and of
    // the option: its day, type and bills are the greatest of those rows',
    // its effect the sum of all its rows read. Texts are compared by their
    // bytes, the server's order under the collation the program's server
    // is made with (C.UTF-8); under another a voucher of two bills could
    // show the other one.
    void end_voucher()
    {
        if (!has_voucher_ || !open_.summarised)
            return;
        has_voucher_ = false;
        const std::string& type = types_[open_.type];
        if (m_.summary_bill == SummaryBill::sales_bill_else_zero) {
            if (type != "SR")
                open_.bill.size = Text::zero;
        } else if (type == "PR")
            open_.bill = open_.pur_bill;
        else if (type != "CN" && type != "SR")
            open_.bill.size = Text::dash;
        vouchers_.push_back(open_);
    }

    // The account's vouchers in its order, numbered after its detail rows,
    // the balance running on from them or from the opening.
    void end_account()
    {
        end_voucher();
        has_voucher_ = false;
        if (vouchers_.empty()) {
            texts_.clear();
            return;
        }
        std::sort(vouchers_.begin(), vouchers_.end(), [](const Voucher& a, const Voucher& b) {
            return std::tuple(a.day, !a.numbered, a.vno) < std::tuple(b.day, !b.numbered, b.vno);
        });
        const auto d = run_.details.find(act_);
        const long long taken = d == run_.details.end() ? 0 : d->second.first;
        const Money moved = d == run_.details.end() ? Money{} : d->second.second;
        const long long first_sl = m_.first_detail_sl_no + taken - 1;
        const __int128 from =
            __int128(opening(act_).units()) + (m_.summary_after_details ? moved.units() : 0);
        __int128 cum = 0;  // in paise
        __int128& sizes = held_[act_];
        long long n = 0;
        for (const Voucher& v : vouchers_) {
            cum += v.cents;
            sizes += v.cents < 0 ? -__int128(v.cents) : __int128(v.cents);
            lines_.begin_row(m_.writes_act ? 11 : 10);
            if (first_sl + ++n > INT32_MAX)
                throw DbError("22003", "a summary row's number is out of range");
            lines_.whole(std::int32_t(first_sl + n));
            lines_.day(first_day_ + v.day);
            lines_.text(types_[v.type]);
            if (v.numbered)
                lines_.whole(v.vno);
            else
                lines_.null();
            lines_.decimal(v.cents >= 0 ? v.cents : 0, 2);
            lines_.decimal(v.cents >= 0 ? 0 : -__int128(v.cents), 2);
            lines_.decimal(from + cum * 100, 4);
            lines_.text(text(v.bill), 25);
            lines_.text("-");
            lines_.small(1);
            if (m_.writes_act)
                lines_.whole(act_);
        }
        vouchers_.clear();
        texts_.clear();
    }

    Db& db_;
    const SummaryRun& run_;
    const LedgerTableMember& m_;
    std::vector<std::string> types_;
    std::int32_t act_ = 0;
    bool has_account_ = false;
    Voucher open_;
    bool has_voucher_ = false;
    std::vector<Voucher> vouchers_;  // the account's summarised so far
    std::string texts_;              // the account's bills
    BinaryRows lines_;
    // The period's first day as the server counts days, from 1 January 2000.
    std::int32_t first_day_ = 0;
    std::map<long, __int128> held_;  // per account, its effects' sizes in paise
};

}  // namespace

std::map<long, Money> fill_summary_rows(Db& db, const SummaryRun& run)
{
    QStringList codes;
    for (long a : run.accounts) codes << QString::number(a);
    SummaryWriter writer(db, run);
    CursorReader reader(
        db, kept_rows_sql,
        {run.from, "{" + codes.join(',') + "}", run.from, run.to.addDays(1), run.option, run.option});
    reader.each_piece(8192, [&](const CursorReader::Piece& p) {
        for (int i = 0; i < p.rows(); ++i) writer.take(p, i);
        // The connection is the reading's until its next piece is in.
        if (writer.worth_sending()) {
            reader.take_ahead();
            writer.send();
        }
        return true;
    });
    reader.finish();
    return writer.finish();
}

}  // namespace tarvo::account_reports
