#include "generator.h"

#include "core/credit_postings.h"
#include "core/day_postings.h"
#include "core/kept_summaries.h"
#include "core/return_rows.h"
#include "core/vat_shares.h"
#include "core/vat_classes.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <unordered_map>

namespace tarvo::gen {

namespace {

// ---- Word lists (bound as comma-separated texts, split by the server) ----

const char* const city_names =
    "KOCHI,THRISSUR,KOZHIKODE,KANNUR,KOLLAM,ALAPPUZHA,KOTTAYAM,PALAKKAD,MALAPPURAM,KASARAGOD,"
    "PATHANAMTHITTA,THODUPUZHA,KALPETTA,THIRUVANANTHAPURAM,ALUVA,ANGAMALY,PERUMBAVOOR,MUVATTUPUZHA,"
    "CHALAKUDY,TIRUR,PERINTHALMANNA,MANJERI,VADAKARA,THALASSERY";

const char* const man_first =
    "SUN,CIPLA,ALKEM,LUPIN,ZYDUS,MANKIND,INTAS,TORRENT,GLENMARK,ARISTO,MICRO,ABBOTT,PFIZER,MACLEODS,"
    "IPCA,WOCKHARDT,UNICHEM,EMCURE,HETERO,AJANTA,BLUE CROSS,CADILA,CENTAUR,CHARAK,DABUR,ELDER,FDC,"
    "FRANCO,GALPHA,HIMALAYA,INDOCO,JAGSONPAL,KOPRAN,LEEFORD,MEDLEY,NOVA,ORCHID,PANACEA,RANBAXY,"
    "SERDIA,SHREYA,STADMED,TROIKAA,USV,VIVA,WALLACE,ZUVENTUS,ALEMBIC,BIOCHEM,CORONA,DR REDDY,"
    "EAST WEST,GENO,HEALING,KARNATAKA,LINUX,MERIND,OKASA,PRIME,RAPTAKOS,SAMSON,TABLETS INDIA";
const char* const man_second =
    "PHARMA,LABS,HEALTHCARE,LIFESCIENCES,REMEDIES,BIOTECH,DRUGS,FORMULATIONS,PHARMACEUTICALS,"
    "LABORATORIES,MEDICARE,BIOSCIENCES,THERAPEUTICS,GENERICS";
const char* const states =
    "MAHARASHTRA,GUJARAT,HIMACHAL PRADESH,TAMIL NADU,KARNATAKA,ANDHRA PRADESH,UTTARAKHAND,SIKKIM,"
    "WEST BENGAL,DELHI,KERALA,GOA";

// Product names: a stem of three syllables, a strength and a form, as the
// shelves read ("AMOXICIN 500MG CAP").
const char* const stem_first =
    "AMO,PARA,CEFI,AZI,METRO,DOLO,PANTO,RANI,OME,LEVO,CIPRO,MONTE,CETI,ATOR,ROSU,TELMI,AMLO,GLIM,"
    "METFO,VOGLI,LOSA,ESO,RABE,DICLO,ACECLO,NIME,IBU,OFLO,NORF,DOXY,CLAVA,LINE,ONDA,DOMPE,SERRA,"
    "TRYPSI,BECO,CALCI,FERRO,ZINCO,VITA,NEURO,GABA,PREGA,SITA,DAPA,EMPA,TENE,BISO,METO,CARVE,NEBI,"
    "PRAZO,TAMSU,FINA,SILDE,TADA,CLOPI,PRASU,TICA,ALBE,MEBE,FLUCO,ITRA,TERBI,KETO,MICO,ACYCLO,VALA,"
    "HYDRO,PREDNI,DEXA,BETA,MONTA,SALBU,LEVOSAL,BUDE,FORMO,THEO";
const char* const stem_middle = ",,,XI,LA,NO,RI,ZO,TA,MI,VE,CO,DI,PE,LU,SA,GE,FO,TRO,MA,NE";
const char* const stem_last =
    "CIN,ZOL,DON,PRIL,SARTAN,FEN,MOL,TIN,LIN,MAX,FORTE,PLUS,CARE,GESIC,CID,TEC,VIR,ZIDE,LOL,PINE,"
    "STAT,MIDE,FLOX,NAC,ZYME,XIM,LONE,SONE,MET,GLIP";
const char* const forms = "TAB,TAB,TAB,TAB,TAB,TAB,CAP,CAP,CAP,SYP,SYP,SUSP,INJ,CREAM,GEL,OINT,DROPS";
const char* const strengths_mg = "1,2,2.5,5,10,20,25,40,50,75,100,150,200,250,300,400,500,625,650,1000";
const char* const strengths_ml = "5,10,15,30,60,100,120,150,200";
const char* const strengths_ml_small = "1,2,5,10";  // injections and drops
const char* const strengths_gm = "5,10,15,20,30,50";

const char* const sup_first =
    "SRI,NEW,CITY,ROYAL,STAR,UNITED,GLOBAL,MODERN,NATIONAL,CENTRAL,KERALA,MALABAR,TRAVANCORE,COCHIN,"
    "LAKSHMI,GANESH,SAI,JOSE,MARIA,ST THOMAS,BHARAT,CRESCENT,ASIAN,METRO,GREEN";
const char* const sup_second = "MEDICAL,PHARMA,DRUG,HEALTH,SURGICAL,MEDI,LIFE,CARE";
const char* const sup_third =
    "DISTRIBUTORS,AGENCIES,TRADERS,ENTERPRISES,ASSOCIATES,CORPORATION,SUPPLIERS,STORES,MARKETING";

const char* const first_names =
    "ANIL,SUNIL,RAJESH,SURESH,MOHAN,JOSEPH,THOMAS,MATHEW,GEORGE,ABDUL,MUHAMMED,ASHRAF,SAJI,BIJU,"
    "SHIBU,PRAKASH,RAMESH,VINOD,MANOJ,SANTHOSH,LATHA,SUJATHA,MARY,ANNAMMA,LEELA,SHEEBA,BINDU,"
    "SINDHU,FATHIMA,AYSHA,RADHA,GEETHA,KRISHNAN,NARAYANAN,GOPALAN,VARGHESE,KURIAN,CHACKO,RAVI,UNNI";
const char* const last_names =
    "KUMAR,NAIR,MENON,PILLAI,VARGHESE,JOSEPH,THOMAS,KURIAN,MATHEW,ABRAHAM,KOSHY,PANICKER,NAMBIAR,"
    "WARRIER,KUTTY,HAJI,BASHEER,RAHMAN,DAS,CHANDRAN,GOPI,BABU,JOHN,PAUL,FRANCIS";
const char* const contacts = "JOHN,RAJAN,SHAJI,BABU,SURESH,VIJAYAN,SALIM,DEEPAK,ARUN,JIJO,NOUSHAD,PRASAD";
const char* const areas =
    "MAIN ROAD,MARKET ROAD,STATION ROAD,M G ROAD,CHURCH ROAD,TEMPLE ROAD,HOSPITAL ROAD,BYPASS,"
    "NORTH,SOUTH,EAST FORT,WEST HILL";

// The shop's own masters, which a new data file has none of beyond its
// placeholder rows, and without which the screens' lists come up empty.
// Racks: the shelves along the walls, and last the cold store, where the
// injections stand.
const char* const rack_names =
    "A1,A2,A3,A4,A5,B1,B2,B3,B4,B5,C1,C2,C3,C4,C5,D1,D2,D3,D4,D5,E1,E2,E3,E4,E5,F1,F2,F3,F4,F5,FRIDGE";
// Categories: the first ones hold the products of the form of the same
// place in `category_forms`; the others are there for the user's own items.
const char* const category_names =
    "TABLETS,CAPSULES,SYRUPS,SUSPENSIONS,INJECTIONS,CREAMS,GELS,OINTMENTS,DROPS,SURGICALS,GENERAL ITEMS";
const char* const category_forms = "TAB,CAP,SYP,SUSP,INJ,CREAM,GEL,OINT,DROPS";
// Generic names of the first syllables of product names that stand for a
// known drug; products of other syllables belong to no group.
const char* const generic_of_stem =
    "AMO:AMOXYCILLIN,PARA:PARACETAMOL,CEFI:CEFIXIME,AZI:AZITHROMYCIN,METRO:METRONIDAZOLE,"
    "PANTO:PANTOPRAZOLE,RANI:RANITIDINE,OME:OMEPRAZOLE,LEVO:LEVOFLOXACIN,CIPRO:CIPROFLOXACIN,"
    "MONTE:MONTELUKAST,CETI:CETIRIZINE,ATOR:ATORVASTATIN,ROSU:ROSUVASTATIN,TELMI:TELMISARTAN,"
    "AMLO:AMLODIPINE,GLIM:GLIMEPIRIDE,METFO:METFORMIN,VOGLI:VOGLIBOSE,LOSA:LOSARTAN,ESO:ESOMEPRAZOLE,"
    "RABE:RABEPRAZOLE,DICLO:DICLOFENAC,ACECLO:ACECLOFENAC,NIME:NIMESULIDE,IBU:IBUPROFEN,OFLO:OFLOXACIN,"
    "NORF:NORFLOXACIN,DOXY:DOXYCYCLINE,ONDA:ONDANSETRON,DOMPE:DOMPERIDONE,GABA:GABAPENTIN,"
    "PREGA:PREGABALIN,SITA:SITAGLIPTIN,DAPA:DAPAGLIFLOZIN,EMPA:EMPAGLIFLOZIN,BISO:BISOPROLOL,"
    "METO:METOPROLOL,CARVE:CARVEDILOL,TAMSU:TAMSULOSIN,CLOPI:CLOPIDOGREL,ALBE:ALBENDAZOLE,"
    "FLUCO:FLUCONAZOLE,ACYCLO:ACYCLOVIR,PREDNI:PREDNISOLONE,DEXA:DEXAMETHASONE,SALBU:SALBUTAMOL,"
    "BUDE:BUDESONIDE,THEO:THEOPHYLLINE";
const char* const specialities =
    "GENERAL MEDICINE,GENERAL MEDICINE,PAEDIATRICS,GYNAECOLOGY,ORTHOPAEDICS,CARDIOLOGY,DERMATOLOGY,ENT,"
    "OPHTHALMOLOGY,DIABETOLOGY,PULMONOLOGY,NEUROLOGY,PSYCHIATRY,GENERAL SURGERY,DENTAL";
constexpr int doctor_count = 16;
constexpr int ready_name_count = 24;
// The shop's ledger accounts, "name:group". Above the delivered chart (codes
// up to 101, the petty cash among them) stand the direct expenses and
// incomes that a purchase's additions and deductions post to, and the bank
// accounts that vouchers pay from and into.
const char* const house_accounts =
    "FREIGHT ON PURCHASE:33,CARTAGE AND COOLIE:33,PACKING AND FORWARDING:33,TRANSIT INSURANCE:33,"
    "DISCOUNT ON PURCHASE:35,SCHEME DISCOUNT RECEIVED:35,EXPIRY CLAIMS RECEIVED:39,"
    "RATE DIFFERENCE RECEIVED:39,STATE BANK OF INDIA:26,FEDERAL BANK:26";
constexpr int group_bank_accounts = 26;

// The helper functions live in the session's own schema and go with it.
// gen_u(seed, purpose, n) is uniform in [0, 1): 52 bits of an md5 hash.
const char* const helper_functions = R"sql(
create or replace function pg_temp.gen_u(seed bigint, purpose integer, n bigint)
returns double precision language sql immutable as $f$
    select ('x' || substr(md5(seed::text || '/' || purpose::text || '/' || n::text), 1, 13))::bit(52)::bigint
           / 4503599627370496.0::double precision
$f$;
create or replace function pg_temp.gen_pick(words text[], u double precision)
returns text language sql immutable as $f$
    select words[1 + floor(u * cardinality(words))::integer]
$f$;
create or replace function pg_temp.gen_int(lo integer, hi integer, u double precision)
returns integer language sql immutable as $f$
    select lo + floor(u * (hi - lo + 1))::integer
$f$;
)sql";

const char* const drop_helpers = R"sql(
drop function if exists pg_temp.gen_u(bigint, integer, bigint);
drop function if exists pg_temp.gen_pick(text[], double precision);
drop function if exists pg_temp.gen_int(integer, integer, double precision);
)sql";

// A statement with the VAT classes filled in from the one table
// (core/vat_classes.h): {low_rate}, {high_rate} and {exempt_rate} the
// classes' rates under the generated year's tax regime (0); {vat_class:x}
// the class number of the rate x; {sale_act:c} and {tax_act:c} the sales and
// output-VAT accounts of the class number c.
QString with_vat_classes(const QString& sql)
{
    QString s = sql;
    s.replace("{low_rate}", regime_rate(VatClass::low, 0).fmt2());
    s.replace("{high_rate}", regime_rate(VatClass::high, 0).fmt2());
    s.replace("{exempt_rate}", regime_rate(VatClass::exempt, 0).fmt2());
    const auto expand = [&s](const QRegularExpression& token, QString (*sql_of)(const QString&)) {
        for (QRegularExpressionMatch m = token.match(s); m.hasMatch(); m = token.match(s))
            s.replace(m.capturedStart(), m.capturedLength(), sql_of(m.captured(1).trimmed()));
    };
    static const QRegularExpression vat_class(R"(\{vat_class:([^{}]*)\})");
    static const QRegularExpression sale_act(R"(\{sale_act:([^{}]*)\})");
    static const QRegularExpression tax_act(R"(\{tax_act:([^{}]*)\})");
    expand(vat_class, [](const QString& rate) { return vat_class_sql(rate); });
    expand(sale_act, [](const QString& c) { return sale_account_sql(c); });
    expand(tax_act, [](const QString& c) { return output_vat_account_sql(c); });
    return s;
}

// A name that occurs more than once gets " 2", " 3" … after its first use,
// so that names stay unique as the master screens require.
const char* const unique_name = "case when dup = 1 then nm else nm || ' ' || dup end";

const char* const insert_cities = R"sql(
insert into city (code, name, std)
select p.base + g, p.names[g], '04' || pg_temp.gen_int(80, 99, pg_temp.gen_u(p.seed, 1, g))
  from (select ?::bigint as seed, ?::integer as base, string_to_array(?::text, ',') as names) p,
       generate_series(1, cardinality(p.names)) g
 order by g
)sql";

// A master of a code and a name, one row per listed name; the table and
// column names are filled in from fixed texts of this file.
const char* const insert_named_rows = R"sql(
insert into %1 (%2, %3)
select p.base + g, p.names[g]
  from (select ?::integer as base, string_to_array(?::text, ',') as names) p,
       generate_series(1, cardinality(p.names)) g
 order by g
)sql";

// Doctors by their own names, with no title before them: the lists are in
// name order and a typed letter finds a doctor by the first of his name.
const char* const insert_doctors = R"sql(
with p as (select ?::bigint as seed, ?::integer as n, ?::integer as base, ?::bigint as city_base,
                  ?::integer as n_city, string_to_array(?::text, ',') as w_first,
                  string_to_array(?::text, ',') as w_last, string_to_array(?::text, ',') as specs,
                  string_to_array(?::text, ',') as areas),
raw as (
    select g, pg_temp.gen_pick(p.w_first, pg_temp.gen_u(p.seed, 120, g)) || ' '
              || pg_temp.gen_pick(p.w_last, pg_temp.gen_u(p.seed, 121, g)) as nm
      from p, generate_series(1, p.n) g),
named as (select g, nm, row_number() over (partition by nm order by g) as dup from raw)
insert into doctors (code, name, address, phone, speciality)
select p.base + g, %1, pg_temp.gen_pick(p.areas, pg_temp.gen_u(p.seed, 122, g)) || ', ' || c.name,
       '9' || pg_temp.gen_int(400000000, 999999999, pg_temp.gen_u(p.seed, 123, g)),
       pg_temp.gen_pick(p.specs, pg_temp.gen_u(p.seed, 124, g))
  from named cross join p
  join city c on c.code = p.city_base + pg_temp.gen_int(1, p.n_city, pg_temp.gen_u(p.seed, 125, g))
 order by g
)sql";

// The cash bill's ready patient names, each with a city and a doctor of
// those just written.
const char* const insert_ready_names = R"sql(
with p as (select ?::bigint as seed, ?::integer as n, ?::integer as base, ?::bigint as city_base,
                  ?::integer as n_city, ?::bigint as doctor_base, ?::integer as n_doctor,
                  string_to_array(?::text, ',') as w_first, string_to_array(?::text, ',') as w_last),
raw as (
    select g, pg_temp.gen_pick(p.w_first, pg_temp.gen_u(p.seed, 130, g)) || ' '
              || pg_temp.gen_pick(p.w_last, pg_temp.gen_u(p.seed, 131, g)) as nm
      from p, generate_series(1, p.n) g),
named as (select g, nm, row_number() over (partition by nm order by g) as dup from raw)
insert into random_tbl (code, name, city, doctor)
select p.base + g, %1, c.name, d.name
  from named cross join p
  join city c on c.code = p.city_base + pg_temp.gen_int(1, p.n_city, pg_temp.gen_u(p.seed, 132, g))
  join doctors d on d.code = p.doctor_base + pg_temp.gen_int(1, p.n_doctor, pg_temp.gen_u(p.seed, 133, g))
 order by g
)sql";

// The shop's own ledger accounts; a bank account carries its account number
// where a party carries its TIN, and the branch as its address.
const char* const insert_house_accounts = R"sql(
with p as (select ?::bigint as seed, ?::integer as base, ?::date as dt1,
                  string_to_array(?::text, ',') as entries, ?::integer as bank_group,
                  ?::bigint as city_base, ?::integer as n_city, string_to_array(?::text, ',') as areas),
e as (
    select g, split_part(p.entries[g], ':', 1) as nm, split_part(p.entries[g], ':', 2)::integer as grp
      from p, generate_series(1, cardinality(p.entries)) g)
insert into ledger_acts (code, name, type, tin, op_dt, addr1, city)
select p.base + g, nm, grp,
       case when grp = p.bank_group
            then '6720' || lpad(pg_temp.gen_int(0, 999999999, pg_temp.gen_u(p.seed, 140, g))::text, 10, '0')
            else '-' end,
       p.dt1,
       case when grp = p.bank_group
            then pg_temp.gen_pick(p.areas, pg_temp.gen_u(p.seed, 141, g)) || ' BRANCH' else '-' end,
       case when grp = p.bank_group
            then p.city_base + pg_temp.gen_int(1, p.n_city, pg_temp.gen_u(p.seed, 142, g)) else 0 end
  from e, p
 order by g
)sql";

const char* const insert_manufacturers = R"sql(
with p as (select ?::bigint as seed, ?::integer as n, ?::integer as base, ?::bigint as city_base,
                  ?::integer as n_city, string_to_array(?::text, ',') as w_first,
                  string_to_array(?::text, ',') as w_second, string_to_array(?::text, ',') as w_states),
raw as (
    select g, pg_temp.gen_pick(p.w_first, pg_temp.gen_u(p.seed, 10, g)) as first,
              pg_temp.gen_pick(p.w_second, pg_temp.gen_u(p.seed, 11, g)) as second
      from p, generate_series(1, p.n) g),
named as (
    select g, first, second, first || ' ' || second as nm,
           row_number() over (partition by first || ' ' || second order by g) as dup
      from raw)
insert into manufactures (man_code, man_name, shortname, man_addr1, man_city, man_state, man_pin, man_phone,
                          man_contact)
select p.base + g, %1, left(replace(first, ' ', ''), 3) || left(second, 1),
       'PLOT ' || pg_temp.gen_int(1, 250, pg_temp.gen_u(p.seed, 12, g)) || ', INDUSTRIAL AREA',
       p.city_base + pg_temp.gen_int(1, p.n_city, pg_temp.gen_u(p.seed, 13, g)),
       pg_temp.gen_pick(p.w_states, pg_temp.gen_u(p.seed, 14, g)),
       pg_temp.gen_int(110001, 799999, pg_temp.gen_u(p.seed, 15, g))::text,
       '1800 ' || pg_temp.gen_int(100000, 999999, pg_temp.gen_u(p.seed, 16, g)), 'SALES OFFICE'
  from named, p
 order by g
)sql";

const char* const insert_products = R"sql(
with p as (select ?::bigint as seed, ?::integer as n, ?::integer as base, ?::integer as man_base,
                  ?::integer as n_man, ?::date as dt1,
                  string_to_array(?::text, ',') as s1, string_to_array(?::text, ',') as s2,
                  string_to_array(?::text, ',') as s3, string_to_array(?::text, ',') as forms,
                  string_to_array(?::text, ',') as mg, string_to_array(?::text, ',') as ml,
                  string_to_array(?::text, ',') as ml_small, string_to_array(?::text, ',') as gm,
                  ?::integer as rack_base, ?::integer as n_racks, ?::integer as cat_base,
                  string_to_array(?::text, ',') as cat_forms, ?::bigint as group_base,
                  string_to_array(?::text, ',') as group_stems, string_to_array(?::text, ',') as group_names),
raw0 as (
    select g, pg_temp.gen_pick(p.s1, pg_temp.gen_u(p.seed, 20, g)) as first,
           pg_temp.gen_pick(p.s2, pg_temp.gen_u(p.seed, 21, g))
           || pg_temp.gen_pick(p.s3, pg_temp.gen_u(p.seed, 22, g)) as rest
      from p, generate_series(1, p.n) g),
raw as (
    select g, first, first || rest as stem,
           pg_temp.gen_pick(p.forms, pg_temp.gen_u(p.seed, 23, g)) as form,
           pg_temp.gen_u(p.seed, 24, g) as u_strength,
           pg_temp.gen_u(p.seed, 25, g) as u_pack
      from raw0, p),
shaped as (
    select g, first, stem, form, array_position(p.group_stems, first) as gi,
           case when form in ('TAB', 'CAP') then pg_temp.gen_pick(p.mg, u_strength) || 'MG'
                when form in ('SYP', 'SUSP') then pg_temp.gen_pick(p.ml, u_strength) || 'ML'
                when form in ('INJ', 'DROPS') then pg_temp.gen_pick(p.ml_small, u_strength) || 'ML'
                else pg_temp.gen_pick(p.gm, u_strength) || 'GM' end as strength,
           case when form in ('TAB', 'CAP') then (array[10, 10, 10, 15, 6, 30, 20, 4])[1 + floor(u_pack * 8)::integer]
                else 1 end as packing
      from raw, p),
named as (
    select *, stem || ' ' || strength || ' ' || form as nm,
           row_number() over (partition by stem || ' ' || strength || ' ' || form order by g) as dup
      from shaped),
-- A group is the products one can give for another: one generic, strength
-- and form.
grouped as (
    select named.*, case when gi is not null then dense_rank() over (order by gi nulls last, strength, form) end as grp
      from named),
groups as (
    insert into generic (gcode, gname)
    select distinct p.group_base + grp, p.group_names[gi] || ' ' || strength || ' ' || form
      from grouped, p where grp is not null)
insert into medicines (mcode, mname, packing, man, discontinue, box, min_stk, ord_level, category, item_cre,
                       rack_id, med_group, disc_not_app, counter_sal)
select p.base + g, %1, packing,
       -- a few manufacturers make most of the products
       p.man_base + 1 + floor(power(pg_temp.gen_u(p.seed, 26, g), 1.6) * p.n_man)::integer,
       case when pg_temp.gen_u(p.seed, 27, g) < 0.02 then 1 else 0 end,
       (array[1, 5, 10, 10, 20, 25, 50])[1 + floor(pg_temp.gen_u(p.seed, 28, g) * 7)::integer],
       pg_temp.gen_int(0, 5, pg_temp.gen_u(p.seed, 29, g)) * packing,
       pg_temp.gen_int(0, 10, pg_temp.gen_u(p.seed, 30, g)) * packing,
       coalesce(p.cat_base + array_position(p.cat_forms, form), 0),
       p.dt1 - pg_temp.gen_int(0, 1500, pg_temp.gen_u(p.seed, 31, g)),
       -- the cold store is the last rack
       case when form = 'INJ' then p.rack_base + p.n_racks
            else p.rack_base + pg_temp.gen_int(1, p.n_racks - 1, pg_temp.gen_u(p.seed, 33, g)) end,
       coalesce(p.group_base + grp, 0),
       case when pg_temp.gen_u(p.seed, 32, g) < 0.05 then 1 else 0 end, 0
  from grouped, p
 order by g
)sql";

const char* const insert_suppliers = R"sql(
with p as (select ?::bigint as seed, ?::integer as n, ?::integer as base, ?::bigint as city_base,
                  ?::integer as n_city, ?::date as dt1, string_to_array(?::text, ',') as a,
                  string_to_array(?::text, ',') as b, string_to_array(?::text, ',') as c,
                  string_to_array(?::text, ',') as contacts, string_to_array(?::text, ',') as areas),
raw as (
    select g, pg_temp.gen_pick(p.a, pg_temp.gen_u(p.seed, 40, g)) || ' ' || pg_temp.gen_pick(p.b, pg_temp.gen_u(p.seed, 41, g))
              || ' ' || pg_temp.gen_pick(p.c, pg_temp.gen_u(p.seed, 42, g)) as nm
      from p, generate_series(1, p.n) g),
named as (select g, nm, row_number() over (partition by nm order by g) as dup from raw)
insert into ledger_acts (code, name, type, tin, opbal, op_dt, addr1, addr2, city, state, pin, ph, licence1,
                         licence2, contact, disc, credit_lmt_days)
select p.base + g, %1, 23,
       '32' || lpad(pg_temp.gen_int(0, 999999999, pg_temp.gen_u(p.seed, 43, g))::text, 9, '0'), 0, p.dt1,
       'DOOR NO. ' || pg_temp.gen_int(1, 900, pg_temp.gen_u(p.seed, 44, g)),
       pg_temp.gen_pick(p.areas, pg_temp.gen_u(p.seed, 45, g)),
       p.city_base + pg_temp.gen_int(1, p.n_city, pg_temp.gen_u(p.seed, 46, g)), 'KERALA',
       pg_temp.gen_int(670001, 695999, pg_temp.gen_u(p.seed, 47, g))::text,
       '0484 ' || pg_temp.gen_int(2000000, 4999999, pg_temp.gen_u(p.seed, 48, g)),
       'KL-' || lpad(pg_temp.gen_int(1, 99999, pg_temp.gen_u(p.seed, 49, g))::text, 5, '0') || '/20B',
       'KL-' || lpad(pg_temp.gen_int(1, 99999, pg_temp.gen_u(p.seed, 52, g))::text, 5, '0') || '/21B',
       pg_temp.gen_pick(p.contacts, pg_temp.gen_u(p.seed, 50, g)),
       (array[0, 0, 0, 2, 3, 5])[1 + floor(pg_temp.gen_u(p.seed, 51, g) * 6)::integer], 30
  from named, p
 order by g
)sql";

const char* const insert_customer_accounts = R"sql(
with p as (select ?::bigint as seed, ?::integer as n, ?::integer as base, ?::bigint as city_base,
                  ?::integer as n_city, ?::date as dt1, string_to_array(?::text, ',') as w_first,
                  string_to_array(?::text, ',') as w_last, string_to_array(?::text, ',') as areas),
raw as (
    select g, pg_temp.gen_pick(p.w_first, pg_temp.gen_u(p.seed, 60, g)) || ' '
              || pg_temp.gen_pick(p.w_last, pg_temp.gen_u(p.seed, 61, g)) as nm
      from p, generate_series(1, p.n) g),
named as (select g, nm, row_number() over (partition by nm order by g) as dup from raw)
insert into ledger_acts (code, name, type, op_dt, addr1, addr2, city, pin, ph, e_mail)
select p.base + g, %1, 24, p.dt1,
       'HOUSE NO. ' || pg_temp.gen_int(1, 999, pg_temp.gen_u(p.seed, 62, g)),
       pg_temp.gen_pick(p.areas, pg_temp.gen_u(p.seed, 63, g)),
       p.city_base + pg_temp.gen_int(1, p.n_city, pg_temp.gen_u(p.seed, 64, g)),
       pg_temp.gen_int(670001, 695999, pg_temp.gen_u(p.seed, 65, g))::text,
       '9' || pg_temp.gen_int(400000000, 999999999, pg_temp.gen_u(p.seed, 66, g)), '-'
  from named, p
 order by g
)sql";

// The regular customers are the customer accounts just written.
const char* const insert_reg_cust = R"sql(
insert into reg_cust (name, code, addr1, addr2, city, pin, phone, email, id, tag)
select name, code, addr1, addr2, city, pin, ph, e_mail, '-', '-'
  from ledger_acts
 where type = 24 and code > ?::integer and code <= ?::integer
 order by code
)sql";

// Each regular customer takes one to four products every month.
const char* const insert_cust_med = R"sql(
with p as (select ?::bigint as seed, ?::integer as cust_base, ?::integer as n_cust, ?::integer as prod_base,
                  ?::integer as n_prod),
wanted as (
    select p.cust_base + c as cust, k,
           p.prod_base + 1 + floor(pg_temp.gen_u(p.seed, 70, c * 8 + k) * p.n_prod)::integer as mcode,
           pg_temp.gen_int(1, 3, pg_temp.gen_u(p.seed, 71, c * 8 + k)) as qty,
           pg_temp.gen_int(1, 28, pg_temp.gen_u(p.seed, 72, c * 8 + k)) as day
      from p, generate_series(1, p.n_cust) c,
           generate_series(1, pg_temp.gen_int(1, 4, pg_temp.gen_u(p.seed, 73, c))) k)
insert into cust_med (reg_cust_code, mcode, qty, day)
select distinct on (cust, mcode) cust, mcode, qty, day
  from wanted
 order by cust, mcode, k
)sql";

// Every manufacturer is supplied by one to three suppliers.
const char* const insert_sup_det = R"sql(
with p as (select ?::bigint as seed, ?::integer as man_base, ?::integer as n_man, ?::integer as sup_base,
                  ?::integer as n_sup)
insert into sup_det (sup_code, man_code)
select distinct p.sup_base + 1 + floor(pg_temp.gen_u(p.seed, 80, m * 4 + k) * p.n_sup)::integer as sup,
       p.man_base + m as man
  from p, generate_series(1, p.n_man) m, generate_series(1, 3) k
 order by 1, 2
)sql";

// A year of saved purchases. Bills are spread evenly over the year in
// voucher order; each names one supplier and 1 to 2n-1 lines. Lines favour
// the fast movers (a square of a uniform number picks the product). A
// product keeps its VAT class and base price all year, with a 5 % rise at
// the half year; batches expire 3 to 36 months after the month of purchase.
// The stock triggers fill a_sqty, the landed costs and cur_stk.
const char* const insert_purchase_lines = R"sql(
with p as (select ?::bigint as seed, ?::integer as n_bills, ?::integer as lpb, ?::integer as vno0,
                  ?::bigint as inv0, ?::integer as sup_base, ?::integer as n_sup, ?::integer as prod_base,
                  ?::integer as n_prod, ?::date as dt1, ?::date as dt2),
b0 as (
    select g as b, p.vno0 + g - 1 as vno,
           p.dt1 + ((g - 1)::bigint * (p.dt2 - p.dt1 + 1) / p.n_bills)::integer as vdate,
           p.sup_base + 1 + floor(pg_temp.gen_u(p.seed, 100, g) * p.n_sup)::integer as supcode,
           pg_temp.gen_int(1, 2 * p.lpb - 1, pg_temp.gen_u(p.seed, 101, g)) as n_lines,
           pg_temp.gen_int(0, 3, pg_temp.gen_u(p.seed, 102, g)) as bill_lag
      from p, generate_series(1, p.n_bills) g),
b as (
    -- each supplier numbers its own bills
    select b0.*,
           (array['INV', 'B', 'CR', 'SI', 'TI', 'A'])[1 + supcode % 6] || '/'
           || (pg_temp.gen_int(100, 5000, pg_temp.gen_u(p.seed, 103, supcode))
               + row_number() over (partition by supcode order by b0.b)) as bill_no,
           greatest(p.dt1, b0.vdate - b0.bill_lag) as bill_dt
      from b0, p),
l as (
    select b.*, k, row_number() over (order by b.b, k) as seq
      from b, generate_series(1, b.n_lines) k),
lp as (
    select l.*, m.mcode, m.packing, m.rack_id,
           pg_temp.gen_u(p.seed, 110, m.mcode) as u_price,
           pg_temp.gen_u(p.seed, 111, m.mcode) as u_class
      from l cross join p
      join medicines m
        on m.mcode = p.prod_base + 1 + floor(power(pg_temp.gen_u(p.seed, 104, l.seq), 2) * p.n_prod)::integer),
priced as (
    select lp.*,
           case when u_class < 0.6 then {low_rate} when u_class < 0.85 then {high_rate} else {exempt_rate} end::numeric
               as tax_rate,
           round(((case when packing > 1 then packing * (0.8 + 25 * u_price ^ 2) else 25 + 400 * u_price ^ 2 end)
                  * (case when vdate >= p.dt1 + 183 then 1.05 else 1 end))::numeric, 2) as mrp_in,
           -- single units (syrups, creams, injections) go out a few at a time: the
           -- shop buys more of them to last as long as a strip of tablets
           (1 + floor(power(pg_temp.gen_u(p.seed, 105, seq), 2) * 50)::integer)
               * case when packing = 1 then 3 else 1 end as qty,
           pg_temp.gen_u(p.seed, 106, seq) as u_free,
           pg_temp.gen_u(p.seed, 107, seq) as u_disc,
           pg_temp.gen_u(p.seed, 108, seq) as u_ptr
      from lp, p),
rated as (
    select priced.*, round(mrp_in / (1 + tax_rate / 100), 4) as mrp
      from priced)
insert into inventory (code, vno, mcode, supcode, vdate, pur_bill_no, pur_bill_dt, p_sqty, p_fqty, exp_dt, batch,
                       p_rate, rate, mrp, mrp_in, incl, op, modify, userid, time_stamp, p_tax, disc, tax_rate,
                       tax_act, sale_act, tax_type, stk_status, rak_id, un_act, unsaved, out_state, packing,
                       schm_disc)
select p.inv0 + seq, vno, mcode, supcode, vdate, bill_no, bill_dt, qty,
       case when qty >= 10 and u_free < 0.3 then qty / 10 else 0 end,
       (date_trunc('month', vdate::timestamp) + make_interval(months => pg_temp.gen_int(3, 36, pg_temp.gen_u(p.seed, 109, seq))))::date,
       chr(65 + floor(pg_temp.gen_u(p.seed, 112, seq) * 26)::integer)
       || chr(65 + floor(pg_temp.gen_u(p.seed, 113, seq) * 26)::integer)
       || lpad(pg_temp.gen_int(0, 99999, pg_temp.gen_u(p.seed, 114, seq))::text, 5, '0'),
       round(mrp * (0.70 + 0.10 * u_ptr)::numeric, 2), round(mrp / packing, 4), mrp, mrp_in, 1, 3, 0, 1,
       vdate + make_interval(secs => pg_temp.gen_int(32400, 70000, pg_temp.gen_u(p.seed, 115, seq))),
       tax_rate,
       case when u_disc < 0.7 then 0 else (array[2, 3, 5, 10])[1 + floor((u_disc - 0.7) / 0.3 * 4)::integer] end,
       tax_rate,
       {tax_act:{vat_class:tax_rate}},
       {sale_act:{vat_class:tax_rate}},
       case when pg_temp.gen_u(p.seed, 116, seq) < 0.9 then 1 else 3 end,
       1, rack_id, 0, 0, 0, packing,
       case when pg_temp.gen_u(p.seed, 117, seq) < 0.95 then 0 else 5 end
  from rated, p
 order by seq
)sql";

// The purchase voucher of each bill, as SAVE posts it after "Copy to
// accounts": per VAT class the value after discounts and the input VAT from
// the lines' rounded amounts, and the round off to the whole rupee, each
// against the supplier.
const char* const insert_purchase_daybook = R"sql(
with p as (select ?::integer as vno_lo, ?::integer as vno_hi),
line as (
    select i.vno, i.supcode, i.vdate, i.pur_bill_no, i.pur_bill_dt, {vat_class:i.tax_rate} as c,
           round(i.p_sqty * i.p_rate, 2) as basic,
           round(d.d * i.p_sqty, 2) as discount,
           case when i.p_tax = 0 then 0
                when i.tax_type = 1 then round((i.p_rate - d.d) * 0.01 * i.p_tax * i.p_sqty, 2)
                when i.tax_type = 2 then round((i.p_rate - d.d) * 0.01 * i.p_tax * (i.p_sqty + i.p_fqty), 2)
                when i.tax_type = 3 then round(i.mrp * 0.01 * i.p_tax * i.p_sqty, 2)
                when i.tax_type = 4 then round(i.mrp * 0.01 * i.p_tax * (i.p_sqty + i.p_fqty), 2)
                else 0 end as tax,
           case when i.p_tax = 0 then 0
                when i.tax_type = 1 then round((i.p_rate - d.d) * i.p_sqty, 2)
                when i.tax_type = 2 then round((i.p_rate - d.d) * (i.p_sqty + i.p_fqty), 2)
                when i.tax_type = 3 then round(i.mrp * i.p_sqty, 2)
                when i.tax_type = 4 then round(i.mrp * (i.p_sqty + i.p_fqty), 2)
                else 0 end as tax_col_on
      from p, inventory i,
           lateral (select i.p_rate * 0.01 * i.schm_disc as s) s,
           lateral (select (i.p_rate - s.s) * 0.01 * i.disc + s.s as d) d
     where i.op = 3 and i.vno between p.vno_lo and p.vno_hi),
bill as (
    select vno, min(supcode) as sup, min(vdate) as vdate, min(pur_bill_no) as bill_no,
           min(pur_bill_dt) as bill_dt,
           coalesce(sum(basic - discount) filter (where c = 1), 0) as pur_4,
           coalesce(sum(tax) filter (where c = 1), 0) as vat_4,
           coalesce(sum(tax_col_on) filter (where c = 1), 0) as mrp_tot_4,
           coalesce(sum(basic - discount) filter (where c = 2), 0) as pur_12,
           coalesce(sum(tax) filter (where c = 2), 0) as vat_12,
           coalesce(sum(tax_col_on) filter (where c = 2), 0) as mrp_tot_12,
           coalesce(sum(basic - discount) filter (where c = 3), 0) as pur_0
      from line
     group by vno),
rounded as (
    select bill.*, round(t.gross, 0) - t.gross as round_off
      from bill, lateral (select pur_4 + vat_4 + pur_12 + vat_12 + pur_0 as gross) t)
insert into daybok (vno, v_type, vdate, bill_dt, due_dt, amount, recact, payact, pur_act, pur_bill_no, lr_no,
                    narration, unact, out_state, mrp_tot_4, mrp_tot_12, userid)
select r.vno, 'PR', r.vdate, r.bill_dt, r.bill_dt + 30, x.amount, x.recact, x.payact, r.sup, r.bill_no, '-',
       '-', 0, 0, x.m4, x.m12, 1
  from rounded r
 cross join lateral (values
       (1, 16, r.sup, r.pur_4, r.mrp_tot_4, 0::numeric),
       (2, 20, r.sup, r.vat_4, 0, 0),
       (3, 17, r.sup, r.pur_12, 0, r.mrp_tot_12),
       (4, 21, r.sup, r.vat_12, 0, 0),
       (5, 18, r.sup, r.pur_0, 0, 0),
       (8, case when r.round_off >= 0 then 23 else r.sup end,
           case when r.round_off >= 0 then r.sup else 23 end, abs(r.round_off), 0, 0))
       as x(box, recact, payact, amount, m4, m12)
 where x.amount > 0
 order by r.vno, x.box
)sql";

// The supplier's open bill: what the voucher credits him, less what it
// debits him. Written with ori_cr_amt alone, the data file opens cr_amt.
const char* const insert_purchase_outstandings = R"sql(
insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, ori_cr_amt, adj_no, unact)
select vno, 0, 'PR', min(pur_act), min(pur_bill_no), min(bill_dt), min(due_dt),
       sum(case when payact = pur_act then amount else 0 end) - sum(case when recact = pur_act then amount else 0 end),
       0, 0
  from daybok
 where v_type = 'PR' and vno between ?::integer and ?::integer
 group by vno
 order by vno
)sql";

// The credit bills' day-book rows, as their SAVE posts them by the one rule
// (core/credit_postings.h), every row debiting the customer, with the bill
// number and the customer in c_act. The data file opens each bill's
// receivable from these rows.
QString insert_credit_postings()
{
    return credit_postings_with("b.code between ?::bigint and ?::bigint") +
           "insert into daybok (vno, vdate, recact, payact, amount, v_type, bill_no, c_act, userid) "
           "select vno, vdate, customer, payact, amount, 'SR', bill_no::text, customer, 1 from credit_postings "
           "where payact is not null order by vno, c, n";
}

// The older half of each customer's credit bills paid in cash a fortnight
// after the bill, a receipt each: its day-book row and its settlement.
const char* const insert_credit_receipts = R"sql(
with p as (select ?::integer as per_cust, ?::integer as vno_lo, ?::integer as vno_hi, ?::integer as rv0,
                  ?::date as dt_last),
bills as (
    select o.vno, o.party_act, o.bill_no, o.bill_dt, o.ori_dr_amt,
           row_number() over (partition by o.party_act order by o.bill_dt, o.vno) as k
      from outstandings o, p
     where o.v_type = 'SR' and o.adj_no = 0 and o.vno between p.vno_lo and p.vno_hi),
r as (
    select bills.*, least(bills.bill_dt + 15, p.dt_last) as rdate,
           row_number() over (order by least(bills.bill_dt + 15, p.dt_last), bills.vno) as seq
      from bills, p
     where bills.k <= p.per_cust / 2),
d as (
    insert into daybok (vno, sl_no, v_type, vdate, recact, payact, amount, pur_bill_no, due_dt, narration, userid)
    select p.rv0 + r.seq - 1, 1, 'RV', r.rdate, 1, r.party_act, r.ori_dr_amt, r.bill_no, r.rdate,
           'CASH RECEIVED', 1
      from r, p)
insert into outstandings (vno, sl_no, v_type, party_act, bill_no, due_dt, cr_amt, ori_cr_amt, adj_no)
select p.rv0 + r.seq - 1, 1, 'RV', r.party_act, r.bill_no, r.rdate, r.ori_dr_amt, r.ori_dr_amt, r.vno
  from r, p
 order by r.seq
)sql";

// The bills' slots: cash and counter slots spread evenly over the year, a
// cash bill about 82 times in 100 (70 % and 15 % of all bills beside the
// credit bills' 15 %); each customer's credit slots spread over the year as
// a customer comes.
const char* const plan_sale_slots = R"sql(
insert into gen_sale_doc (d, inv_date, op, party)
with p as (select ?::bigint as seed, ?::integer as n, ?::integer as per_cust, ?::integer as cust_base,
                  ?::integer as n_cust, ?::date as dt1, ?::date as dt2)
select b as d, p.dt1 + ((b - 1)::bigint * (p.dt2 - p.dt1 + 1) / p.n)::integer as inv_date,
       case when pg_temp.gen_u(p.seed, 203, b) < 0.82 then 2 else 1 end as op, 0 as party
  from p, generate_series(1, p.n) b
union all
select p.n + (c - 1) * p.per_cust + k,
       p.dt1 + floor(((k - 1) + pg_temp.gen_u(p.seed, 207, (c - 1) * p.per_cust + k))
                     * (p.dt2 - p.dt1 + 1) / p.per_cust)::integer,
       3, p.cust_base + c
  from p, generate_series(1, p.n_cust) c, generate_series(1, p.per_cust) k
)sql";

// The lines each bill asks for, 1 to 5. A line asks for a product bought
// by the bill's day (one of the purchase rows up to that day, the newer ones
// more often, so the fast movers most) and 1 to 10 units of it, and, should
// none of that product be left, for a second and a third product in its
// place (rounds 1 and 2), as the counter offers another make. Which batch
// serves it is chosen afterwards, in the order of the days, as the bill
// screens offer them (take_sale_batches).
const char* const plan_sale_lines = R"sql(
insert into gen_sale_want (w, d, r, k, inv_date, mcode, want)
with p as (select ?::bigint as seed, ?::bigint as total, ?::date as dt1, ?::date as dt2, ?::bigint as inv_lo,
                  ?::bigint as inv_hi),
-- the newest purchase row of each day (purchase rows are numbered in day order)
bought as (
    select vdate, max(code) as top from inventory, p
     where code between p.inv_lo and p.inv_hi group by vdate),
days as (
    select d::date as day, max(b.top) over (order by d) as top
      from p, generate_series(p.dt1::timestamp, p.dt2::timestamp, interval '1 day') d
      left join bought b on b.vdate = d::date),
cand as (
    select doc.d, r, doc.inv_date, k, (r * p.total + doc.d) * 8 + k as lid, dy.top
      from gen_sale_doc doc cross join p
      join days dy on dy.day = doc.inv_date,
           generate_series(1, pg_temp.gen_int(1, 5, pg_temp.gen_u(p.seed, 200, doc.d))) k,
           generate_series(0, 2) r
     where dy.top is not null),
wanted as (
    select c.d, c.r, c.k, c.inv_date, i.mcode,
           1 + floor(power(pg_temp.gen_u(p.seed, 202, c.lid), 2)
                     * greatest(2, least(coalesce(i.packing, 1), 10)))::integer as want
      from cand c cross join p
      join inventory i
        on i.code = c.top - floor(power(pg_temp.gen_u(p.seed, 201, c.lid), 2) * (c.top - p.inv_lo + 1))::integer)
select row_number() over (order by inv_date, d, k, r)::integer as w, d, r, k, inv_date, mcode, want
  from wanted
 order by w
)sql";

// Saved bills as SAVE leaves them: cash (op 2, `cash_no`), counter (op 1,
// `counter_no`) and the regular customers' credit bills (op 3, `credit_no`,
// the customer in `cuscode`), no longer anybody's draft (modify and instance
// 0), at the unit rate of the batch without discount, of the lines that
// found a batch (gen_sale_kept). Only where sales outrun the purchases does
// a slot stay without a bill. Each line is priced as the program prices a
// line (billing/line_pricing.h: each product to four places as it is
// formed, halves away from zero). Numbers run per kind in the order of the
// bills' days; so do the voucher numbers, one a bill, and a cash bill with a
// return takes the next one as well, for the return it numbers (as SAVE
// does). Line keys follow the days too. The data file's triggers take the
// units from the batches and products and count the monthly sales.
const char* const insert_sale_bills = R"sql(
with p as (select ?::bigint as seed, ?::bigint as key0, ?::integer as cash0, ?::integer as counter0,
                  ?::integer as credit0, ?::integer as vno0, ?::double precision as return_share,
                  ?::bigint as ready_base, ?::integer as n_ready, ?::bigint as doctor_base,
                  ?::integer as n_doctor),
kept as (
    select w.d, w.k, w.inv_date, k.sqty, i.code as invt_ref, i.mcode, i.batch, i.exp_dt, i.rate,
           i.mrp_in, i.tax_rate, i.l_cost_no_tax, i.l_cost_tax
      from gen_sale_kept k
      join gen_sale_want w using (w)
      join inventory i on i.code = k.invt_ref),
served as (select distinct d from kept),
bill as (
    select s.d, doc.op, doc.party, doc.inv_date,
           doc.op = 2 and pg_temp.gen_u(p.seed, 208, s.d) < p.return_share as with_return
      from served s join gen_sale_doc doc using (d) cross join p),
numbered as (
    select bill.d, bill.op, bill.party, bill.with_return,
           row_number() over (partition by bill.op order by bill.inv_date, bill.d) as no,
           p.vno0 - 1 + sum(case when bill.with_return then 2 else 1 end)
                          over (order by bill.inv_date, bill.d rows between unbounded preceding and current row)
               - case when bill.with_return then 1 else 0 end as vno
      from bill, p),
-- the cash bills that claimed a number for a return, for the returns' step
noted as (
    insert into gen_returned_bill (vno) select vno from numbered where with_return),
line as (
    select k.*, n.op, n.party, n.no, n.vno, row_number() over (order by k.inv_date, k.d, k.k) as seq,
           round(k.tax_rate, 2) as rate2, {vat_class:k.tax_rate} as c, k.sqty * k.rate as gross
      from kept k join numbered n using (d)),
priced as (
    select line.*,
           case when c is null or rate2 = 0 then 0::numeric
                else round(round(gross * rate2, 4) * 0.01, 4) end as vat
      from line),
-- each line's share of its bill's VAT, as a SAVE writes it with the line
shared as ({vat_shares})
insert into bills ({vat_share_column}code, cash_no, counter_no, credit_no, vno, inv_date, cuscode, mcode, batch, exp_dt, sqty, rate,
                   disc, mrp_in, invt_ref, tax_act, tax_rate, sale_act, op, modify, userid, time_stamp, cust_name,
                   doc_name, disc_4, disc_12, disc_0, vat4_amt, vat12_amt, instance, sale4_amt, sale12_amt,
                   sale0_amt, row_amt, unsaved, eff_sal_price_no_tax, eff_sal_price_tax, l_cost_no_tax, l_cost_tax)
select {vat_share_value}p.key0 + seq,
       case when op = 2 then p.cash0 + no - 1 else 0 end,
       case when op = 1 then p.counter0 + no - 1 else 0 end,
       case when op = 3 then p.credit0 + no - 1 else 0 end,
       vno, inv_date, party::text, mcode, batch, exp_dt, sqty, rate, 0, round(mrp_in, 2), invt_ref,
       {tax_act:c}, rate2, {sale_act:c},
       op, 0, 1,
       inv_date + make_interval(secs => pg_temp.gen_int(32400, 75600, pg_temp.gen_u(p.seed, 204, d))),
       case when op = 2 then coalesce(rn.name, '-') when op = 3 then coalesce(ca.name, '-') else '-' end,
       case when op = 2 then coalesce(dr.name, '-') else '-' end,
       0, 0, 0,
       case when c = 1 then vat else 0 end, case when c = 2 then vat else 0 end, 0,
       case when c = 1 then gross else 0 end, case when c = 2 then gross else 0 end,
       case when c = 3 then gross else 0 end,
       case when c is null then 0 else round(gross + vat, 2) end, 0,
       -- what bills_before gives: the effective prices and the batch's landed costs
       round(gross / sqty, 4), round((gross + vat) / sqty, 4), l_cost_no_tax, l_cost_tax
  from priced cross join p
  join shared sh on sh.code = priced.seq
  left join random_tbl rn on rn.code = p.ready_base + pg_temp.gen_int(1, p.n_ready, pg_temp.gen_u(p.seed, 205, d))
  left join doctors dr on dr.code = p.doctor_base + pg_temp.gen_int(1, p.n_doctor, pg_temp.gen_u(p.seed, 206, d))
  left join ledger_acts ca on ca.code = priced.party and priced.party > 0
 order by seq
)sql";

// The sale bills' statement; `shares`: the data file keeps each line's
// share of its bill's VAT (one of a release before the shares has none).
// The shares are the SAVE's (core/vat_shares.h), of each bill's lines by
// VAT class, taken before the lines are rows.
QString insert_sale_bills_sql(bool shares)
{
    QString sql = QString::fromLatin1(insert_sale_bills);
    sql.replace("{vat_shares}",
                vat_shares_of("select seq as code, row(op, no) as doc, {vat_class:rate2} as c, "
                              "case when c in (1, 2) then vat else 0 end as vat from priced"));
    sql.replace("{vat_share_column}", shares ? "vat_share, " : "");
    sql.replace("{vat_share_value}", shares ? "sh.share, " : "");
    return with_vat_classes(sql);
}

// Customer returns, numbered together by day in `cr_note_no` as both
// writers take that running number: a cash bill's returns (the voucher
// number after the bill's, which its SAVE claimed, in `vno` and
// `bills_code`; what the voucher numbers of the sales left unused), and the
// credit notes of the counter returns (`supcode` 99, unaccounted, a voucher
// number each after the receipts). Each takes back one to three units of a
// line sold earlier, at its rate and VAT, as a new batch of units, priced
// by the return writer as every return is; the data file's triggers put
// them into stock.
const char* const returns_taken = R"sql(
with p as (select ?::bigint as seed, ?::bigint as key_lo, ?::bigint as key_hi, ?::bigint as inv0, ?::integer as cr0, ?::integer as n_notes,
                  ?::integer as note_vno0, ?::date as dt1, ?::date as dt2),
on_bill as (
    select g.vno + 1 as vno, min(b.code) as first, min(b.inv_date) as day, min(b.cust_name) as cust
      from gen_returned_bill g join bills b on b.vno = g.vno
     group by g.vno),
-- read once, not once a credit note
sold as materialized (
    select inv_date, max(code) as top from bills, p
     where code between p.key_lo and p.key_hi group by inv_date),
note as (
    select g, p.dt1 + 1 + floor(pg_temp.gen_u(p.seed, 210, g) * (p.dt2 - p.dt1))::integer as day
      from p, generate_series(1, p.n_notes) g),
ret as (
    select 1 as kind, o.vno as key, o.day, o.vno, o.cust,
           p.key_lo + floor(pg_temp.gen_u(p.seed, 209, o.vno) * (o.first - p.key_lo + 1))::integer as line
      from on_bill o, p
    union all
    select 2, t.g, t.day, 0, null,
           p.key_lo + floor(pg_temp.gen_u(p.seed, 211, t.g) * (t.top - p.key_lo + 1))::integer
      from (select note.g, note.day, (select max(s.top) from sold s where s.inv_date < note.day) as top
              from note) t, p
     where t.top is not null),
numbered as (
    select ret.*, row_number() over (order by day, kind, key) as seq,
           row_number() over (partition by kind order by day, key) as kseq
      from ret),
priced as (
    select n.*, b.mcode, b.batch, b.exp_dt, b.rate, b.mrp_in, b.tax_rate, m.packing, m.rack_id,
           coalesce(n.cust, b.cust_name) as name, round(b.tax_rate, 2) as rate2,
           1 + floor(pg_temp.gen_u(p.seed, 212, n.seq) * least(b.sqty, 3))::integer as qty
      from numbered n cross join p
      join bills b on b.code = n.line
      join medicines m on m.mcode = b.mcode),
returned as (
    select p.inv0 + seq as code,
           case when kind = 1 then vno else p.note_vno0 + kseq - 1 end as vno,
           case when kind = 1 then vno else 0 end as bills_code,
           p.cr0 + seq - 1 as cr_note_no,
           case when kind = 1 then 0 else 99 end as supcode,
           case when kind = 1 then 0 else 1 end as un_act,
           day as vdate, day as pur_bill_dt, mcode, batch, exp_dt, qty as p_sqty, packing, rate as p_rate, rate,
           mrp_in, round(mrp_in / (1 + rate2 / 100), 4) as mrp, 1 as incl, 0 as disc, rate2 as p_tax,
           rate2 as tax_rate, 1 as tax_type, 1 as stk_status, coalesce(name, '-') as cust_name,
           rack_id as rak_id, 0 as modify, 0 as unsaved, 1 as userid,
           day + make_interval(secs => pg_temp.gen_int(32400, 75600, pg_temp.gen_u(p.seed, 213, seq)))
               as time_stamp,
           qty as a_sqty
      from priced cross join p)
)sql";

// The returns' rows as the return writer takes them, which prices each.
const QStringList returned_columns = {
    "code",   "vno",    "bills_code", "cr_note_no", "supcode",    "un_act",   "vdate",      "pur_bill_dt",
    "mcode",  "batch",  "exp_dt",     "p_sqty",     "packing",    "p_rate",   "rate",       "mrp_in",
    "mrp",    "incl",   "disc",       "p_tax",      "tax_rate",   "tax_type", "stk_status", "cust_name",
    "rak_id", "modify", "unsaved",    "userid",     "time_stamp", "a_sqty"};

QString insert_returns()
{
    return QString(returns_taken) + return_rows::insert_statement(returned_columns, "select * from returned",
                                                                  return_rows::Amounts::priced, "code");
}

// Each day's cash-sales voucher ("SR", `p_act` day_voucher_mark) and
// customer-return voucher ("CN", `cn_act` day_voucher_mark) as "Create
// Vouchers" writes them, by the one rule (core/day_postings.h), run over
// the year: a voucher number per day and kind that has documents, in the
// order of the days, the sales' first.
QString insert_day_vouchers()
{
    return day_postings_with("not accounted_only") + R"sql(,
p as (select ?::integer as vno0),
voucher as (
    select day, kind, row_number() over (order by day, kind) as n from day_vouchers)
insert into daybok (vno, vdate, recact, payact, amount, bill_no, pur_bill_no, v_type, p_act, cn_act, userid)
select p.vno0 + v.n - 1, d.day, d.recact, d.payact, d.amount, d.lo::text, d.hi::text,
       case when d.kind = )sql" + QString::number(day_sales_kind) + R"sql( then 'SR' else 'CN' end,
       case when d.kind = )sql" + QString::number(day_sales_kind) + " then " + QString::number(day_voucher_mark) + R"sql( else 0 end,
       case when d.kind = )sql" + QString::number(day_returns_kind) + " then " + QString::number(day_voucher_mark) + R"sql( else 0 end, 1
  from day_postings d cross join p
  join voucher v on v.day = d.day and v.kind = d.kind
 where d.amount is not null
 order by v.n, d.party, d.c, d.n
)sql";
}

// ---- What the triggers keep, set-based, for a load with them off ----
// Each statement gives exactly what the data file's triggers give row by
// row (050_triggers_stock.sql, 060_triggers_outstandings.sql), as the
// year-end roll-over writes with the triggers off and then puts the kept
// values right. They spell the arithmetic out rather than call the data
// file's definitions of a line's units and month (`bills_units_taken`,
// `bills_units_sold`, `month_key`): the generator fills data files of the
// release before too (tests/sales_stress, PreviousRelease), which have
// neither those functions nor `saved_units`. Its lines are saved lines,
// none a draft, so each takes and sells its quantity.

// The units the new sale lines took, out of their batches and products
// (bills_before, inventory_after), and the month's sales (bills_avg).
const char* const sold_from_stock = R"sql(
with sold as (
    select invt_ref, sum(sqty) as units from bills where code between ?::bigint and ?::bigint group by invt_ref),
batches as (
    update inventory i set a_sqty = i.a_sqty - sold.units from sold where i.code = sold.invt_ref
    returning i.mcode, sold.units)
update medicines m set cur_stk = coalesce(m.cur_stk, 0) - t.units
  from (select mcode, sum(units) as units from batches group by mcode) t
 where m.mcode = t.mcode
)sql";

// The loaded sales' units of each product's month, added to one of its
// rows or in a new one: no upsert, which names a key, so that a data file
// of an earlier structure loads alike. The rows written, counted.
const char* const monthly_sales = R"sql(
with s as (
select extract(month from inv_date)::integer * 10000 + extract(year from inv_date)::integer as month_year,
       sum(sqty) as units, mcode
  from bills
 where code between ?::bigint and ?::bigint and op in (1, 2, 3) and sqty <> 0
 group by 1, 3),
one as (
select distinct on (a.mcode, a.month_year) a.ctid, s.units
  from avg_sale a join s on a.mcode = s.mcode and a.month_year = s.month_year
 order by a.mcode, a.month_year, a.ctid),
up as (
update avg_sale a set s_qty = coalesce(a.s_qty, 0) + one.units from one where a.ctid = one.ctid returning 1),
put as (
insert into avg_sale (month_year, p_qty, s_qty, mcode)
select s.month_year, 0, s.units, s.mcode from s
 where not exists (select 1 from avg_sale a where a.mcode = s.mcode and a.month_year = s.month_year)
 order by s.mcode, s.month_year
returning 1)
select (select count(*) from up) + (select count(*) from put)
)sql";

// Each credit bill's receivable from its day-book rows (credit_sale_receivable):
// what each row debits the customer (`credit_sale_debit`, spelled out for
// the release before, which lacks it), summed.
const char* const credit_receivables = R"sql(
with receivable as (
    select vno, max(c_act) as party, coalesce(max(bill_no), '-') as bill_no, min(vdate) as day,
           sum(case when recact = c_act then amount when payact = c_act then -amount else 0 end) as amount,
           coalesce(max(unact), 0) as unact
      from daybok
     where v_type = 'SR' and c_act > 0 and code > ?::bigint
     group by vno)
insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, dr_amt, ori_dr_amt, adj_no, unact)
select vno, 0, 'SR', party, bill_no, day, day, amount, amount, 0, unact
  from receivable
 order by vno
)sql";

// The bills the receipts settled, lowered by them (outstandings_after).
const char* const settled_receivables = R"sql(
update outstandings o set dr_amt = coalesce(o.dr_amt, 0) - s.amount
  from (select adj_no, party_act, sum(cr_amt) as amount from outstandings
         where adj_no <> 0 and vno between ?::integer and ?::integer group by 1, 2) s
 where o.vno = s.adj_no and o.adj_no = 0 and o.party_act = s.party_act
)sql";

// The returns' landed costs and the units they put back into the products'
// stock (both inventory_before's for an insert). The costs are what the
// trigger gives, `inventory_set_costs`, which the release before has too;
// `inventory_costs_due`, the checker's and the refill's, it lacks, and a
// return is no batch carried from the year before, for which alone the two
// differ.
const char* const returned_to_stock = R"sql(
with costed as (
    update inventory i set l_cost = c.l_cost, l_cost_shm = c.l_cost_shm, l_cost_no_tax = c.l_cost_no_tax,
                           l_cost_tax = c.l_cost_tax
      from (select (inventory_set_costs(x)).* from inventory x where x.code > ?::bigint) c
     where i.code = c.code
    returning i.mcode, i.a_sqty)
update medicines m set cur_stk = coalesce(m.cur_stk, 0) + t.units
  from (select mcode, sum(a_sqty) as units from costed group by mcode) t
 where m.mcode = t.mcode
)sql";

// The tables whose triggers a load with them off switches off; fixed names.
// The checks the purchases left waiting for the commit are made first: a
// table with such checks pending cannot be altered.
const char* const triggers_off =
    "set constraints all immediate; "
    "alter table bills disable trigger user; alter table inventory disable trigger user; "
    "alter table daybok disable trigger user; alter table outstandings disable trigger user";
const char* const triggers_on =
    "alter table bills enable trigger user; alter table inventory enable trigger user; "
    "alter table daybok enable trigger user; alter table outstandings enable trigger user; "
    "set constraints all deferred";

QString split_list(const char* words) { return QString::fromLatin1(words); }
int list_size(const char* words) { return int(QString::fromLatin1(words).split(',').size()); }

QString with_unique_name(const char* sql) { return QString::fromLatin1(sql).arg(unique_name); }

// One side of a list of "a:b" pairs, as a list of its own.
QString pair_side(const char* pairs, int side)
{
    QStringList out;
    for (const QString& pair : QString::fromLatin1(pairs).split(',')) out << pair.section(':', side, side);
    return out.join(',');
}

// Fixed table and column names only.
QString named_rows_into(const char* table, const char* key, const char* name)
{
    return QString::fromLatin1(insert_named_rows).arg(table, key, name);
}

class Steps {
public:
    explicit Steps(Summary& s) : s_(s) {}
    long long run(const QString& name, const std::function<long long()>& step)
    {
        QElapsedTimer t;
        t.start();
        const long long rows = step();
        s_.steps.push_back({name, rows, t.nsecsElapsed() / 1e9});
        return rows;
    }

private:
    Summary& s_;
};

long long count(Db& db, const QString& sql) { return db.scalar(sql).toLongLong(); }

// The tables the generator writes; fixed names.
const QStringList& generated_tables()
{
    static const QStringList tables{"city",      "rak",        "prod_cat", "generic",   "doctors",
                                    "random_tbl", "manufactures", "medicines", "ledger_acts", "reg_cust",
                                    "cust_med",  "sup_det",    "inventory", "daybok",    "outstandings",
                                    "bills",     "avg_sale",   "sequences"};
    return tables;
}

// The whole numbers of a long text of them (digits, spaces and signs), in
// order: a year's rows come back as one text, far quicker than row by row.
std::vector<long long> numbers_of(const QVariant& text)
{
    const QByteArray s = text.toString().toLatin1();
    std::vector<long long> out;
    out.reserve(size_t(s.size() / 4));
    long long v = 0;
    bool in = false, negative = false;
    for (const char ch : s) {
        if (ch >= '0' && ch <= '9') {
            v = v * 10 + (ch - '0');
            in = true;
        } else {
            if (in)
                out.push_back(negative ? -v : v);
            negative = ch == '-';
            v = 0;
            in = false;
        }
    }
    if (in)
        out.push_back(negative ? -v : v);
    return out;
}

QString int_array(const std::vector<long long>& values)
{
    QString s = "{";
    s.reserve(int(values.size()) * 8 + 2);
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            s += ',';
        s += QString::number(values[i]);
    }
    return s + '}';
}

// A purchased batch as the sale lines take from it: its key, the days from
// the year's first on which it was bought and expires, its units left.
struct Batch {
    long long code, bought, expires, stock;
};

// The batches of the purchases with units to sell, by product, each
// product's in the order they expire (the older row of two first).
std::unordered_map<long long, std::vector<Batch>> batches_by_product(Db& d, const QDate& dt1, long inv_lo,
                                                                     long inv_hi)
{
    std::unordered_map<long long, std::vector<Batch>> by_product;
    const std::vector<long long> b = numbers_of(d.scalar(
        "select string_agg(mcode || ' ' || code || ' ' || (vdate - ?::date) || ' ' || (exp_dt - ?::date) "
        "|| ' ' || a_sqty, ' ' order by mcode, exp_dt, code) from inventory "
        "where code between ? and ? and rate > 0 and a_sqty > 0",
        {dt1, dt1, qlonglong(inv_lo), qlonglong(inv_hi)}));
    for (size_t i = 0; i + 4 < b.size(); i += 5)
        by_product[b[i]].push_back({b[i + 1], b[i + 2], b[i + 3], b[i + 4]});
    return by_product;
}

// Which batch serves each wanted sale line (gen_sale_want), written to
// gen_sale_kept. The lines go in the order of the days, and a line takes
// what the bill screens offer first: of the product's batches bought by the
// bill's day, not expired before the bill's month and with stock left, the
// one that expires first (the older row of two). It takes the units asked
// for, or what is left of them. A line's second and third products are
// tried only while none before them was served. Returns the lines kept.
long long take_sale_batches(Db& d, const QDate& dt1, const QDate& dt2, long inv_lo, long inv_hi)
{
    std::unordered_map<long long, std::vector<Batch>> by_product = batches_by_product(d, dt1, inv_lo, inv_hi);
    // The first day of each day's month, as days from the year's first.
    std::vector<long long> month_of;
    for (QDate day = dt1; day <= dt2; day = day.addDays(1))
        month_of.push_back(dt1.daysTo(QDate(day.year(), day.month(), 1)));

    const std::vector<long long> want = numbers_of(
        d.scalar("select string_agg(d || ' ' || k || ' ' || (inv_date - ?::date) || ' ' || mcode || ' ' || want"
                 " || ' ' || w, ' ' order by w) from gen_sale_want",
                 {dt1}));
    std::vector<long long> kept_w, kept_ref, kept_qty;
    long long served_slot = -1, served_line = -1;
    for (size_t i = 0; i + 5 < want.size(); i += 6) {
        const long long slot = want[i], line = want[i + 1], day = want[i + 2], product = want[i + 3];
        if (slot == served_slot && line == served_line)
            continue;  // an earlier product served the line
        const auto found = by_product.find(product);
        if (found == by_product.end() || day < 0 || day >= qlonglong(month_of.size()))
            continue;
        std::vector<Batch>& batches = found->second;
        // The days only grow: a batch sold out or expired stays so.
        std::erase_if(batches, [&](const Batch& b) { return b.stock == 0 || b.expires < month_of[size_t(day)]; });
        for (Batch& b : batches) {
            if (b.bought > day)
                continue;
            const long long qty = std::min(want[i + 4], b.stock);
            b.stock -= qty;
            kept_w.push_back(want[i + 5]);
            kept_ref.push_back(b.code);
            kept_qty.push_back(qty);
            served_slot = slot;
            served_line = line;
            break;
        }
    }
    d.run_sql("create temp table gen_sale_kept (w integer primary key, invt_ref bigint, sqty integer) "
              "on commit drop");
    d.run_sql("insert into gen_sale_kept select * from unnest(?::integer[], ?::bigint[], ?::integer[])",
        {int_array(kept_w), int_array(kept_ref), int_array(kept_qty)});
    d.run_sql("analyze gen_sale_kept");
    return qlonglong(kept_w.size());
}

// Where the generated rows start: past the data file's own rows and running
// numbers, read inside the generator's transaction.
struct Bases {
    // Row keys and serial keys run past an integer's end.
    long long inv0 = 0, bills_key0 = 0;
    int vno0 = 0, cash0 = 0, counter0 = 0, credit0 = 0, cr_note0 = 0;
    long long city = 0, group = 0, doctor = 0, ready = 0;
    int man = 0, prod = 0, rack = 0, cat = 0;
    int sup = 0, cust = 0, house = 0;
};

// One generation's work in its transaction: the sizes asked for, what is
// written so far (`sum`), where the rows start and the running numbers
// taken as it goes.
struct Run {
    Db& d;
    const Sizes& sz;
    Summary& sum;
    Steps& steps;
    qlonglong seed;
    Bases at;
    int vno_next = 0;
    long inv_next = 0;
    int credit_per_cust = 0;
    long long credit_slots = 0;
    double all_returns = 0;
    int notes = 0;
    double return_share = 0;
    bool set_based = true;
};

// The financial year and the last day of the purchases, into `sum`.
void read_year(Db& d, const Sizes& sz, Summary& sum)
{
    const auto year = d.rows("select dt1, dt2 from super limit 1");
    if (year.empty() || !year[0].value("dt1").toDate().isValid() || !year[0].value("dt2").toDate().isValid())
        throw std::invalid_argument("the data file has no financial year");
    sum.dt1 = year[0].value("dt1").toDate();
    sum.dt2 = year[0].value("dt2").toDate();
    if (sum.dt2 < sum.dt1)
        throw std::invalid_argument("the data file's financial year ends before it starts");
    sum.last_purchase_day = sz.purchases_until.isValid() ? std::min(sum.dt2, sz.purchases_until) : sum.dt2;
    if (sum.last_purchase_day < sum.dt1)
        throw std::invalid_argument("the purchases would end before the financial year starts");
}

Bases read_bases(Db& d, const Sizes& sz)
{
    // The running numbers are held until commit, as every save holds them.
    const auto seq = d.rows(
        "select inv_code, vno, bills_code, cash_bill_no, counter_bill_no, credit_bill_no, cr_note_no"
        " from sequences for update");
    if (seq.empty())
        throw std::invalid_argument("the data file has no running numbers");
    // The row keys go on from their sequences, which are past the
    // counters' row's figures (a data file of an earlier version has
    // none until its upgrade).
    const bool key_sequences = d.scalar("select to_regclass('public.bills_code_seq') is not null").toBool();
    const auto key_past = [&](const char* counter) {
        const long long row = seq[0].value(counter).toLongLong();
        return key_sequences ? std::max(row, last_row_key(d, counter)) : row;
    };
    const auto top = [&d](const char* sql) { return d.scalar(sql).toInt(); };
    const auto top_key = [&d](const char* sql) { return d.scalar(sql).toLongLong(); };
    Bases b;
    b.inv0 = key_past("inv_code");
    b.vno0 = seq[0].value("vno").toInt();
    b.bills_key0 = key_past("bills_code");
    b.cash0 = seq[0].value("cash_bill_no").toInt();
    b.counter0 = seq[0].value("counter_bill_no").toInt();
    b.credit0 = seq[0].value("credit_bill_no").toInt();
    b.cr_note0 = seq[0].value("cr_note_no").toInt();
    b.city = top_key("select coalesce(max(code), 0) from city");
    b.man = top("select coalesce(max(man_code), 0) from manufactures");
    b.prod = top("select coalesce(max(mcode), 0) from medicines");
    b.rack = top("select coalesce(max(code), 0) from rak");
    b.cat = top("select coalesce(max(prod_cat_code), 0) from prod_cat");
    b.group = top_key("select coalesce(max(gcode), 0) from generic");
    b.doctor = top_key("select coalesce(max(code), 0) from doctors");
    b.ready = top_key("select coalesce(max(code), 0) from random_tbl");
    b.sup = top("select coalesce(max(code), 0) from ledger_acts");
    b.cust = b.sup + sz.suppliers;
    // The shop's own accounts follow the parties, so that the parties'
    // codes are the same whatever accounts the shop keeps.
    b.house = b.cust + sz.customers;
    return b;
}

// Cities, racks, categories, manufacturers and the products with their groups.
void write_places_and_products(Run& r)
{
    Db& d = r.d;
    const Bases& at = r.at;
    const int n_city = list_size(city_names);
    r.steps.run("cities", [&] {
        const int n = d.run_sql(insert_cities, {r.seed, at.city, split_list(city_names)});
        d.scalar("select setval('city_code_seq', (select max(code) from city))");
        return n;
    });
    r.steps.run("racks", [&] {
        return d.run_sql(named_rows_into("rak", "code", "name"), {at.rack, split_list(rack_names)});
    });
    r.steps.run("categories", [&] {
        return d.run_sql(named_rows_into("prod_cat", "prod_cat_code", "prod_cat_name"),
                         {at.cat, split_list(category_names)});
    });
    r.sum.manufacturers = r.steps.run("manufacturers", [&] {
        return d.run_sql(with_unique_name(insert_manufacturers),
                         {r.seed, r.sz.manufacturers, at.man, at.city, n_city, split_list(man_first),
                          split_list(man_second), split_list(states)});
    });
    r.sum.products = r.steps.run("products", [&] {
        return d.run_sql(with_unique_name(insert_products), {r.seed,
                                                             r.sz.products,
                                                             at.prod,
                                                             at.man,
                                                             r.sz.manufacturers,
                                                             r.sum.dt1,
                                                             split_list(stem_first),
                                                             split_list(stem_middle),
                                                             split_list(stem_last),
                                                             split_list(forms),
                                                             split_list(strengths_mg),
                                                             split_list(strengths_ml),
                                                             split_list(strengths_ml_small),
                                                             split_list(strengths_gm),
                                                             at.rack,
                                                             list_size(rack_names),
                                                             at.cat,
                                                             split_list(category_forms),
                                                             at.group,
                                                             pair_side(generic_of_stem, 0),
                                                             pair_side(generic_of_stem, 1)});
    });
    // Written with the products, one for each generic, strength and form sold.
    r.steps.run("product groups", [&] {
        d.scalar("select setval('generic_gcode_seq', (select max(gcode) from generic))");
        return d.scalar("select count(*) from generic where gcode > ?", {at.group}).toLongLong();
    });
}

// The suppliers and the regular customers with their accounts.
void write_parties(Run& r)
{
    Db& d = r.d;
    const Bases& at = r.at;
    const Sizes& sz = r.sz;
    const int n_city = list_size(city_names);
    r.sum.suppliers = r.steps.run("suppliers", [&] {
        return d.run_sql(
            with_unique_name(insert_suppliers),
            {r.seed, sz.suppliers, at.sup, at.city, n_city, r.sum.dt1, split_list(sup_first),
             split_list(sup_second), split_list(sup_third), split_list(contacts), split_list(areas)});
    });
    r.steps.run("supplier manufacturers", [&] {
        return d.run_sql(insert_sup_det, {r.seed, at.man, sz.manufacturers, at.sup, sz.suppliers});
    });
    r.sum.first_supplier = at.sup + 1;
    r.sum.first_customer = at.cust + 1;
    if (sz.customers == 0)
        return;
    r.sum.customers = r.steps.run("customer accounts", [&] {
        return d.run_sql(with_unique_name(insert_customer_accounts),
                         {r.seed, sz.customers, at.cust, at.city, n_city, r.sum.dt1, split_list(first_names),
                          split_list(last_names), split_list(areas)});
    });
    r.steps.run("regular customers", [&] {
        return d.run_sql(insert_reg_cust, {at.cust, at.cust + sz.customers});
    });
    r.steps.run("customers' products", [&] {
        return d.run_sql(insert_cust_med, {r.seed, at.cust, sz.customers, at.prod, sz.products});
    });
}

// The doctors, the ready names of the bill screens and the shop's accounts.
void write_names_and_accounts(Run& r)
{
    Db& d = r.d;
    const Bases& at = r.at;
    const int n_city = list_size(city_names);
    r.steps.run("doctors", [&] {
        const int n = d.run_sql(with_unique_name(insert_doctors),
                                {r.seed, doctor_count, at.doctor, at.city, n_city, split_list(first_names),
                                 split_list(last_names), split_list(specialities), split_list(areas)});
        d.scalar("select setval('doctors_code_seq', (select max(code) from doctors))");
        return n;
    });
    r.steps.run("ready names", [&] {
        const int n = d.run_sql(with_unique_name(insert_ready_names),
                                {r.seed, ready_name_count, at.ready, at.city, n_city, at.doctor, doctor_count,
                                 split_list(first_names), split_list(last_names)});
        d.scalar("select setval('random_tbl_code_seq', (select max(code) from random_tbl))");
        return n;
    });
    r.steps.run("shop's accounts", [&] {
        return d.run_sql(insert_house_accounts, {r.seed, at.house, r.sum.dt1, split_list(house_accounts),
                                                 group_bank_accounts, at.city, n_city, split_list(areas)});
    });
}

// The purchase bills: their lines, vouchers and open bills.
void write_purchases(Run& r)
{
    Db& d = r.d;
    Summary& sum = r.sum;
    const Sizes& sz = r.sz;
    const Bases& at = r.at;
    sum.lines = r.steps.run("purchase lines", [&] {
        return d.run_sql(with_vat_classes(insert_purchase_lines),
                         {r.seed, sz.bills, sz.lines_per_bill, at.vno0, at.inv0, at.sup, sz.suppliers,
                          at.prod, sz.products, sum.dt1, sum.last_purchase_day});
    });
    const int vno_hi = at.vno0 + sz.bills - 1;
    sum.daybook_rows = r.steps.run("purchase vouchers", [&] {
        return d.run_sql(with_vat_classes(insert_purchase_daybook), {at.vno0, vno_hi});
    });
    sum.bills = r.steps.run("open supplier bills", [&] {
        return d.run_sql(insert_purchase_outstandings, {at.vno0, vno_hi});
    });
    sum.first_vno = at.vno0;
    sum.last_vno = vno_hi;
    sum.first_inv_code = at.inv0 + 1;
    sum.last_inv_code = at.inv0 + long(sum.lines);
    d.run_sql("update sequences set inv_code = ?, vno = ?",
              {qlonglong(at.inv0 + sum.lines), at.vno0 + sz.bills});
}

// How many credit bills, and what share of the bills has a return.
void plan_returns(Run& r)
{
    const Sizes& sz = r.sz;
    r.credit_per_cust = sz.customers > 0 ? sz.credit_bills_per_customer : 0;
    r.credit_slots = qlonglong(sz.customers) * r.credit_per_cust;
    // Returns are a share of the bills: two thirds on cash bills (of
    // about 82 in 100 of the cash and counter bills), a third on credit notes.
    r.all_returns = double(sz.sale_bills + r.credit_slots) * sz.returns_per_thousand_bills / 1000.0;
    r.notes = int(std::lround(r.all_returns / 3));
    r.return_share =
        sz.sale_bills > 0 ? std::min(1.0, (r.all_returns - r.notes) / (sz.sale_bills * 0.82)) : 0.0;
}

// The sale lines each slot wants, and the batch that serves each.
void plan_sales(Run& r)
{
    Db& d = r.d;
    Summary& sum = r.sum;
    r.steps.run("sale lines wanted", [&] {
        d.run_sql(
            "create temp table gen_sale_doc (d integer primary key, inv_date date, op integer,"
            " party integer) on commit drop");
        d.run_sql(
            "create temp table gen_sale_want (w integer primary key, d integer, r integer,"
            " k integer, inv_date date, mcode integer, want integer) on commit drop");
        d.run_sql(plan_sale_slots, {r.seed, r.sz.sale_bills, r.credit_per_cust, r.at.cust, r.sz.customers,
                                    sum.dt1, sum.last_purchase_day});
        d.run_sql("analyze gen_sale_doc");
        const int n =
            d.run_sql(plan_sale_lines,
                      {r.seed, qlonglong(r.sz.sale_bills + r.credit_slots), sum.dt1, sum.last_purchase_day,
                       qlonglong(sum.first_inv_code), qlonglong(sum.last_inv_code)});
        d.run_sql("analyze gen_sale_want");
        return n;
    });
    r.steps.run("sale lines' batches", [&] {
        return take_sale_batches(d, sum.dt1, sum.last_purchase_day, sum.first_inv_code, sum.last_inv_code);
    });
}

// The cash, counter and credit bills' lines, each with its share of its
// bill's VAT as a SAVE writes it, and what their triggers would keep.
void write_sale_bills(Run& r)
{
    Db& d = r.d;
    const Bases& at = r.at;
    // A data file of a release before the shares has none to write.
    const bool shares = d.scalar(
                             "select exists (select 1 from pg_catalog.pg_attribute where attrelid = "
                             "'public.bills'::regclass and attname = 'vat_share' and not attisdropped)")
                            .toBool();
    r.sum.sale_lines = r.steps.run("sale bills", [&] {
        return d.run_sql(insert_sale_bills_sql(shares),
                         {r.seed, at.bills_key0, at.cash0, at.counter0, at.credit0, r.vno_next,
                          r.return_share, at.ready, ready_name_count, at.doctor, doctor_count});
    });
    if (r.set_based)
        r.steps.run("sales' stock and monthly sales", [&] {
            const QVariantList keys{at.bills_key0 + 1, qlonglong(at.bills_key0 + r.sum.sale_lines)};
            d.run_sql(sold_from_stock, keys);
            return d.scalar(monthly_sales, keys).toLongLong();
        });
    // The planner must know the new lines' numbers before the
    // postings, receipts and returns read them back.
    d.run_sql("analyze bills, gen_returned_bill");
}

// What the sale bills numbered, into `sum`; the bills' numbers taken.
void count_sale_bills(Run& r)
{
    Db& d = r.d;
    Summary& sum = r.sum;
    const Bases& at = r.at;
    const auto made = d.rows(
        "select count(distinct cash_no) filter (where op = 2) as cash,"
        " count(distinct counter_no) filter (where op = 1) as counter,"
        " count(distinct credit_no) filter (where op = 3) as credit,"
        " coalesce(max(vno), 0) as top_vno from bills where code > ?",
        {at.bills_key0});
    const long long cash = made[0].value("cash").toLongLong();
    const long long counter = made[0].value("counter").toLongLong();
    sum.credit_bills = made[0].value("credit").toLongLong();
    sum.sale_bills = cash + counter;
    sum.first_bills_code = at.bills_key0 + 1;
    sum.last_bills_code = at.bills_key0 + long(sum.sale_lines);
    sum.first_sale_vno = r.vno_next;
    // The last cash bill may have claimed the number after its own for a return.
    sum.last_sale_vno = d.scalar("select greatest(?::integer, (select max(vno) + 1 from gen_returned_bill))",
                                 {made[0].value("top_vno").toInt()})
                            .toInt();
    d.run_sql(
        "update sequences set bills_code = ?, cash_bill_no = ?, counter_bill_no = ?,"
        " credit_bill_no = ?",
        {qlonglong(sum.last_bills_code), qlonglong(at.cash0 + cash), qlonglong(at.counter0 + counter),
         qlonglong(at.credit0 + sum.credit_bills)});
}

// The credit bills' postings and, loading past the triggers, what the
// customers owe for them.
void post_credit_bills(Run& r)
{
    Db& d = r.d;
    Summary& sum = r.sum;
    const qlonglong daybook_top = d.scalar("select coalesce(max(code), 0) from daybok").toLongLong();
    sum.daybook_rows += r.steps.run("credit bills' postings", [&] {
        return d.run_sql(insert_credit_postings(), {r.at.bills_key0 + 1, qlonglong(sum.last_bills_code)});
    });
    d.run_sql("analyze daybok");
    if (r.set_based)
        r.steps.run("credit bills' receivables",
                    [&] { return d.run_sql(credit_receivables, {daybook_top}); });
}

// The sales: lines planned, served from the batches, written as bills and
// posted.
void write_sales(Run& r)
{
    plan_sales(r);
    write_sale_bills(r);
    count_sale_bills(r);
    post_credit_bills(r);
}

// The receipts that paid the older half of the credit bills.
void write_receipts(Run& r)
{
    Summary& sum = r.sum;
    const int receipt0 = sum.last_sale_vno + 1;
    sum.receipts = r.steps.run("receipts of credit bills", [&] {
        return r.d.run_sql(insert_credit_receipts,
                           {r.credit_per_cust, qlonglong(sum.first_sale_vno), qlonglong(sum.last_sale_vno),
                            receipt0, sum.last_purchase_day});
    });
    sum.daybook_rows += sum.receipts;
    sum.first_receipt_vno = receipt0;
    sum.last_receipt_vno = receipt0 + long(sum.receipts) - 1;
    if (r.set_based)
        r.d.run_sql(settled_receivables, {receipt0, qlonglong(sum.last_receipt_vno)});
}

// The customers' returns on cash bills and their credit notes.
void write_returns(Run& r)
{
    Db& d = r.d;
    Summary& sum = r.sum;
    const long long returns = r.steps.run("customer returns", [&] {
        return d.run_sql(insert_returns(),
                         {r.seed, r.at.bills_key0 + 1, qlonglong(sum.last_bills_code), qlonglong(r.inv_next),
                          r.at.cr_note0, r.notes, r.vno_next, sum.dt1, sum.last_purchase_day});
    });
    const auto made = d.rows(
        "select count(*) filter (where supcode = 99) as notes,"
        " count(*) filter (where supcode <> 99) as on_bills,"
        " coalesce(max(vno) filter (where supcode = 99), 0) as top_vno"
        " from inventory where code > ? and op = 2",
        {qlonglong(r.inv_next)});
    sum.credit_notes = made[0].value("notes").toLongLong();
    sum.bill_returns = made[0].value("on_bills").toLongLong();
    if (sum.credit_notes > 0)
        r.vno_next = made[0].value("top_vno").toInt() + 1;
    if (r.set_based)
        d.run_sql(returned_to_stock, {qlonglong(r.inv_next)});
    r.inv_next += long(returns);
    d.run_sql("update sequences set cr_note_no = ?", {qlonglong(r.at.cr_note0 + returns)});
}

// A voucher a day of the cash bills' takings and of the credit notes.
void write_day_vouchers(Run& r)
{
    Summary& sum = r.sum;
    sum.daybook_rows +=
        r.steps.run("day vouchers", [&] { return r.d.run_sql(insert_day_vouchers(), {r.vno_next}); });
    sum.day_vouchers = r.d.scalar(
                              "select (select count(distinct inv_date) from bills where cash_no > 0)"
                              " + (select count(distinct vdate) from inventory where cr_note_no > 0)")
                           .toLongLong();
    r.vno_next += int(sum.day_vouchers);
}

// The kept summaries from the rows written past their triggers, as the
// triggers keep them: those the data file has (one of the release before
// lacks the later ones).
void refill_kept_summaries(Run& r)
{
    for (const KeptSummary& k : kept_summaries)
        if (r.d.scalar("select to_regproc(?) is not null", {QString("public.") + k.refill}).toBool())
            r.steps.run(k.name,
                        [&] { return r.d.scalar(QString("select %1()").arg(k.refill)).toLongLong(); });
}

// Everything of the year after the masters: purchases, sales, receipts,
// returns and day vouchers, with the running numbers they took.
void write_documents(Run& r)
{
    Db& d = r.d;
    Summary& sum = r.sum;
    const Sizes& sz = r.sz;
    if (sz.bills > 0)
        write_purchases(r);
    plan_returns(r);
    r.vno_next = r.at.vno0 + sz.bills;
    r.inv_next = r.at.inv0 + long(sum.lines);
    d.run_sql("create temp table gen_returned_bill (vno integer primary key) on commit drop");
    // Without the triggers the sales load set-based: each step
    // then writes what the triggers would have kept.
    r.set_based = !sz.through_triggers;
    if (r.set_based)
        d.run_sql(triggers_off);
    if (sz.sale_bills > 0 || r.credit_slots > 0)
        write_sales(r);
    if (sum.credit_bills > 0)
        write_receipts(r);
    if (sum.last_sale_vno > 0)
        r.vno_next = int(std::max<long>(sum.last_sale_vno, sum.last_receipt_vno)) + 1;
    if (sum.sale_lines > 0 && r.all_returns > 0)
        write_returns(r);
    if (sum.sale_lines > 0)
        write_day_vouchers(r);
    if (sum.last_sale_vno > 0 || sz.bills > 0)
        d.run_sql("update sequences set inv_code = ?, vno = ?", {qlonglong(r.inv_next), r.vno_next});
    if (r.set_based) {
        d.run_sql(triggers_on);
        refill_kept_summaries(r);
    }
}

}  // namespace

Sizes Sizes::scaled(double factor) const
{
    Sizes s = *this;
    const auto scale = [factor](int n) { return std::max(1, int(std::lround(n * factor))); };
    s.products = scale(products);
    s.manufacturers = scale(manufacturers);
    s.suppliers = scale(suppliers);
    s.customers = customers == 0 ? 0 : scale(customers);
    s.bills = bills == 0 ? 0 : scale(bills);
    s.sale_bills = sale_bills == 0 ? 0 : scale(sale_bills);
    return s;
}

QString Sizes::problem() const
{
    if (products < 1 || manufacturers < 1 || suppliers < 1)
        return "at least one product, manufacturer and supplier are needed";
    if (customers < 0 || bills < 0 || credit_bills_per_customer < 0 || sale_bills < 0)
        return "customers and bills cannot be negative";
    if (returns_per_thousand_bills < 0 || returns_per_thousand_bills > 1000)
        return "returns per thousand bills must be 0 to 1000";
    if ((sale_bills > 0 || customers * credit_bills_per_customer > 0) && bills == 0)
        return "sale bills are sold from purchases: purchase bills are needed";
    if (lines_per_bill < 1 || lines_per_bill > 500)
        return "lines per bill must be 1 to 500";
    if (seed < 0)
        return "the seed must be 0 or more";
    if (products > 5000000 || bills > 5000000 || sale_bills > 5000000 ||
        double(bills) * lines_per_bill > 50000000.0 ||
        double(customers) * credit_bills_per_customer > 5000000.0)
        return "sizes beyond what a data file of one year holds";
    return {};
}

Summary generate_year(Db& db, const Sizes& sz)
{
    if (const QString why = sz.problem(); !why.isEmpty())
        throw std::invalid_argument(why.toStdString());
    if (count(db, "select (select count(*) from medicines) + (select count(*) from inventory)"
                  " + (select count(*) from reg_cust) + (select count(*) from manufactures where man_code > 0)"
                  " + (select count(*) from bills)") != 0)
        throw std::invalid_argument("the data file already holds products, stock or customers");

    Summary sum;
    QElapsedTimer total;
    total.start();

    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        sum = Summary{};
        Steps steps(sum);
        // The planner cannot know how many rows generate_series gives and
        // takes these statements for huge ones; compiling them would cost
        // seconds and save nothing.
        d.run_sql("set local jit = off");
        d.run_sql(helper_functions);
        read_year(d, sz, sum);
        Run r{d, sz, sum, steps, sz.seed, read_bases(d, sz)};
        write_places_and_products(r);
        write_parties(r);
        write_names_and_accounts(r);
        write_documents(r);
        d.run_sql(drop_helpers);
    });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);

    // Planner statistics and the versions the stock triggers left behind:
    // the data file then looks like one that has been in use for a while.
    // Only the written tables: a vacuum of the whole file also takes the
    // catalogs all data files of the server share, and waits there on every
    // other file's vacuum.
    Steps after(sum);
    after.run("vacuum and analyse", [&] {
        // The kept summaries the data file has too: a report reads them in
        // place of the rows they sum.
        QStringList tables = generated_tables();
        for (const KeptSummary& k : kept_summaries)
            if (db.scalar("select to_regclass(?) is not null", {QString("public.") + k.table}).toBool())
                tables << k.table;
        db.run_sql("vacuum (analyze) " + tables.join(", "));
        return 0LL;
    });
    sum.seconds = total.nsecsElapsed() / 1e9;
    return sum;
}

QString content_digest(Db& db)
{
    QStringList parts;
    for (const QString& t : generated_tables()) {
        // Which part of a product's month holds its units is the writing
        // session's (month_part): the months' figures are compared.
        const QString rows = t == "avg_sale" ? "(select month_year, p_qty, s_qty, mcode from avg_sale)" : t;
        parts << "(select coalesce(md5(string_agg(r::text, '|' order by r::text)), '') from " + rows + " r)";
    }
    return db.scalar("select md5(" + parts.join(" || ") + ")").toString();
}

}  // namespace tarvo::gen
