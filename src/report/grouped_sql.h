// What the grouped reading of a report (query.cpp) and the reading of a kept
// summary in place of its rows (kept_reading.cpp) share: a total as the data
// file forms it per group, the exact SQL of a formula's arithmetic, and the
// plan of a grouped reading.
#pragma once

#include "formula.h"
#include "query.h"

#include "core/db.h"

#include <algorithm>
#include <optional>

namespace tarvo::report {

inline bool is_integer_type(const QString& t)
{
    return t == "smallint" || t == "integer" || t == "bigint";
}

// One total of the template the data file forms per group of records.
struct Total {
    QString function;  // sum, count, maximum, minimum
    const Node* arg = nullptr;
    QString sql;  // the aggregate over the group, with its values in `params`
    QVariantList params;
    QString type;  // as the catalog names types, so that Value::from_column reads it
    QString summed;  // a sum: the SQL of what it adds up, record by record
    bool whole = false;  // a sum of whole numbers
};

// Writes an argument of Sum or Count as SQL that yields, record by record,
// exactly what the layout's evaluation would: whole numbers stay whole,
// every product of numbers is rounded to four places at once and halves
// away from zero, as Money rounds. Anything else is not translated
// (std::nullopt), and the report is then read record by record.
class ExactArithmetic {
public:
    ExactArithmetic(const FieldCatalog& catalog, const std::map<QString, NodePtr>& formulas,
                    QVariantList& params)
        : catalog_(catalog), formulas_(formulas), params_(params)
    {
    }

    struct Sql {
        QString text;
        bool integer = false;
    };

    std::optional<Sql> write(const NodePtr& n, int depth = 0)
    {
        if (!n || depth > max_formula_depth)
            return std::nullopt;
        switch (n->kind) {
            case Node::Kind::literal:
                if (n->literal.kind() == Value::Kind::integer) {
                    params_.append(QVariant(qlonglong(n->literal.as_int())));
                    return Sql{"CAST(? AS bigint)", true};
                }
                if (n->literal.kind() == Value::Kind::number) {
                    params_.append(n->literal.as_number().to_variant());
                    return Sql{"CAST(? AS numeric)", false};
                }
                return std::nullopt;
            case Node::Kind::field: {
                const QString type = catalog_.type_of(n->table, n->column);
                if (!is_safe_identifier(n->table) || !is_safe_identifier(n->column))
                    return std::nullopt;
                const QString col = quote_identifier(n->table) + "." + quote_identifier(n->column);
                if (is_integer_type(type))
                    return Sql{"CAST(" + col + " AS bigint)", true};
                if (type == "numeric")  // read to four places, as Money reads it
                    return Sql{"round(" + col + ", 4)", false};
                return std::nullopt;
            }
            case Node::Kind::formula: {
                const auto f = formulas_.find(n->name);
                if (f == formulas_.end())
                    return std::nullopt;
                return write(f->second, depth + 1);
            }
            case Node::Kind::unary: {
                if (n->op != "neg")
                    return std::nullopt;
                const auto a = write(n->args[0], depth);
                if (!a)
                    return std::nullopt;
                return Sql{"(-" + a->text + ")", a->integer};
            }
            case Node::Kind::binary: {
                if (n->op != "+" && n->op != "-" && n->op != "*")
                    return std::nullopt;
                const auto a = write(n->args[0], depth);
                if (!a)
                    return std::nullopt;
                const auto b = write(n->args[1], depth);
                if (!b)
                    return std::nullopt;
                if (a->integer && b->integer)
                    return Sql{"(" + a->text + " " + n->op + " " + b->text + ")", true};
                const QString x = "CAST(" + a->text + " AS numeric)";
                const QString y = "CAST(" + b->text + " AS numeric)";
                if (n->op == "*")
                    return Sql{"round(" + x + " * " + y + ", 4)", false};
                return Sql{"(" + x + " " + n->op + " " + y + ")", false};
            }
            case Node::Kind::call:
                return write_round(n, depth);
        }
        return std::nullopt;
    }

private:
    // Round(x, places) of a number to a whole number of places written in
    // the template, halves away from zero as the layout rounds: a value
    // to the paisa a line, summed, gives one figure in any grouping.
    // Values hold four places, so four or more leave it as it is.
    std::optional<Sql> write_round(const NodePtr& n, int depth)
    {
        if (n->name != "round" || n->args.empty() || n->args.size() > 2)
            return std::nullopt;
        int places = 0;
        if (n->args.size() == 2) {
            const NodePtr& p = n->args[1];
            if (!p || p->kind != Node::Kind::literal || p->literal.kind() != Value::Kind::integer)
                return std::nullopt;
            places = int(std::clamp<long long>(p->literal.as_int(), 0, 4));
        }
        const auto x = write(n->args[0], depth);
        if (!x || x->integer)
            return std::nullopt;
        if (places == 4)
            return x;
        return Sql{"round(CAST(" + x->text + " AS numeric), " + QString::number(places) + ")", false};
    }

    const FieldCatalog& catalog_;
    const std::map<QString, NodePtr>& formulas_;
    QVariantList& params_;
};

// What a grouped reading needs: the fields printed outside a total (the
// rows are grouped by them) and every total. Empty when the template must
// be read record by record: it has a detail band, no groups, or an
// expression whose value depends on the single records (RecordNumber, a
// running or page sum, an average, a total the data file cannot form
// exactly).
struct RollupPlan {
    std::vector<QString> fields;
    std::vector<Total> totals;
};

}  // namespace tarvo::report
