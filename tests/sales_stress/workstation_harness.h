// What the sales model and the sales stress test build their workstations
// of: the users they log on as (from `first_user` on, each with his server
// role), the three sale-bill forms a workstation holds, its dice and the
// list of what went wrong on it.
#pragma once

#include "billing/bill_slots.h"
#include "billing/members.h"
#include "credit_sales/credit_bill.h"
#include "startup/startup_fixture.h"

#include <QString>
#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tarvo::test {

constexpr int first_user = 2;

// A whole number from the environment, or `fallback` when unset or not one.
inline long env_number(const char* name, long fallback)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return end && *end == 0 && n >= 0 ? n : fallback;
}

// One workstation's user: his log-on, as his server role.
struct Till {
    ConnParams logon;
    QString role;
};

// `count` users `<name>0`, `<name>1` … (numbers from first_user on), each
// with his password and role on the data file.
inline std::vector<Till> add_tills(TestUsers& users, const QString& data_file, const QString& name, int count)
{
    const ServerAccess access = harness_access();
    std::vector<Till> out;
    for (int i = 0; i < count; ++i) {
        const QString password = QString("%1 %2 pw").arg(name).arg(i);
        users.add(first_user + i, name + QString::number(i), password);
        out.push_back({access.as_user(data_file, users.role(first_user + i), password), users.role(first_user + i)});
    }
    return out;
}

// One sale-bill form as the workstation holds it: its bill, and the slot
// the user works in.
struct BillForm {
    const billing::SaleBillMember* m = nullptr;
    billing::BillSlots bill;
    int slot = 1;
    // A bill opened again with its credit note holds the form to its slot until SAVE.
    bool slots_locked = false;
};

// A workstation's user, its cash, counter and credit bill forms, its dice
// (replayed by its seed) and what went wrong on it.
class WorkstationBase {
public:
    std::vector<std::string> failures;
    std::map<std::string, int> acts;

protected:
    WorkstationBase(int index, unsigned seed) : user_(first_user + index), rng_(seed)
    {
        forms_[0].m = &billing::cashbill_member();
        forms_[1].m = &billing::counter_member();
        forms_[2].m = &credit_sales::credit_bill_member();
    }

    int pick(int n) { return n <= 1 ? 0 : int(rng_() % unsigned(n)); }
    size_t pick_index(size_t n) { return size_t(pick(int(n))); }
    void fail(const std::string& what) { failures.push_back("user " + std::to_string(user_) + ": " + what); }

    int user_;
    std::mt19937 rng_;
    std::array<BillForm, 3> forms_;
};

}  // namespace tarvo::test
