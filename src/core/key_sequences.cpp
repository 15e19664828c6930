#include "key_sequences.h"

namespace tarvo {

std::vector<KeySequence> key_sequences(Db& db)
{
    // A serial column's sequence belongs to its column; the row keys'
    // sequences are taken by the program's inserts by name.
    const auto rows = db.rows(
        "select 'public.' || pg_catalog.quote_ident(sc.relname::text) as seq, "
        "'public.' || pg_catalog.quote_ident(tc.relname::text) as tbl, k.col::text as col, q.seqmin, q.seqmax from ("
        " select s.oid as seq, t.oid as tbl, a.attname::text as col from pg_catalog.pg_class s "
        " join pg_catalog.pg_depend d on d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass and d.objid = s.oid "
        "  and d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass and d.deptype in ('a', 'i') "
        " join pg_catalog.pg_class t on t.oid = d.refobjid "
        " join pg_catalog.pg_attribute a on a.attrelid = t.oid and a.attnum = d.refobjsubid "
        " where s.relkind = 'S' and s.relnamespace = 'public'::pg_catalog.regnamespace "
        " union select pg_catalog.to_regclass(f.seq)::pg_catalog.oid, pg_catalog.to_regclass(f.tbl)::pg_catalog.oid, "
        " 'code'::text "
        " from (values ('public.bills_code_seq', 'public.bills'), "
        "              ('public.inventory_code_seq', 'public.inventory')) f(seq, tbl) "
        " where pg_catalog.to_regclass(f.seq) is not null and pg_catalog.to_regclass(f.tbl) is not null) k "
        "join pg_catalog.pg_sequence q on q.seqrelid = k.seq "
        "join pg_catalog.pg_class sc on sc.oid = k.seq join pg_catalog.pg_class tc on tc.oid = k.tbl "
        // (has_sequence_privilege refuses any other relation: asked of a
        // sequence alone, whatever the order the server reads it in.)
        "where case when sc.relkind = 'S' then pg_catalog.has_sequence_privilege(k.seq, 'SELECT') else false end "
        "and pg_catalog.has_table_privilege(k.tbl, 'SELECT') "
        "order by 1");
    std::vector<KeySequence> out;
    for (const QVariantMap& r : rows) {
        KeySequence k;
        k.sequence = r.value("seq").toString();
        k.table = r.value("tbl").toString();
        k.column = r.value("col").toString();
        k.minimum = r.value("seqmin").toLongLong();
        const qint64 maximum = r.value("seqmax").toLongLong();
        // The names are the catalog's own, quoted by the server.
        const auto state = db.rows("select last_value, is_called from " + k.sequence);
        const qint64 last = state.at(0).value("last_value").toLongLong();
        const bool called = state.at(0).value("is_called").toBool();
        k.at_maximum = called && last >= maximum;
        // (past a bigint's end nothing comes next)
        k.next = !called ? last : k.at_maximum ? 0 : last + 1;
        k.largest = db.scalar("select coalesce(pg_catalog.max(" + quote_identifier(k.column) + "), 0)::bigint from " +
                              k.table)
                        .toLongLong();
        out.push_back(k);
    }
    return out;
}

int put_key_sequences_right(Db& owner)
{
    int set = 0;
    for (const KeySequence& k : key_sequences(owner)) {
        if (!k.out_of_step())
            continue;
        // The next key is the one after the largest the table holds.
        if (k.largest >= k.minimum)
            owner.scalar("select pg_catalog.setval(?::pg_catalog.regclass, ?::bigint, true)",
                         {k.sequence, k.largest});
        else
            owner.scalar("select pg_catalog.setval(?::pg_catalog.regclass, ?::bigint, false)",
                         {k.sequence, k.minimum});
        ++set;
    }
    return set;
}

}  // namespace tarvo
