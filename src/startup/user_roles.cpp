#include "user_roles.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace tarvo {

namespace {

const char* const scram_prefix = "SCRAM-SHA-256$";

// The client side of SCRAM prepares a password with SASLprep before hashing;
// libpq does the same when it logs on, so a verifier made here must see the
// same bytes. For plain ASCII (what the key filter of the user screens lets
// through) the preparation changes nothing.
QByteArray prepared_password(const QString& password)
{
    bool ascii = true;
    for (QChar c : password)
        if (c.unicode() > 0x7f)
            ascii = false;
    if (ascii)
        return password.toUtf8();
    QString mapped;
    for (QChar c : password) {
        const ushort u = c.unicode();
        const bool to_nothing = u == 0x00ad || u == 0x034f || u == 0x1806 || (u >= 0x180b && u <= 0x180d) ||
                                (u >= 0x200b && u <= 0x200d) || u == 0x2060 || (u >= 0xfe00 && u <= 0xfe0f) ||
                                u == 0xfeff;
        const bool space = u == 0x00a0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200a) || u == 0x202f ||
                           u == 0x205f || u == 0x3000;
        if (to_nothing)
            continue;
        mapped += space ? QChar(' ') : c;
    }
    return mapped.normalized(QString::NormalizationForm_KC).toUtf8();
}

QByteArray hmac(const QByteArray& key, const QByteArray& data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// PBKDF2-HMAC-SHA-256 with one output block: the length SCRAM needs.
QByteArray salted_password(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt + QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < out.size(); ++k) out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

struct Verifier {
    int iterations = 0;
    QByteArray salt;
    QByteArray stored_key;
    QByteArray server_key;
};

bool parse_verifier(const QString& text, Verifier& v)
{
    static const QRegularExpression re(
        "^SCRAM-SHA-256\\$([0-9]{1,7}):([A-Za-z0-9+/=]+)\\$([A-Za-z0-9+/=]+):([A-Za-z0-9+/=]+)$");
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    v.iterations = m.captured(1).toInt();
    v.salt = QByteArray::fromBase64(m.captured(2).toLatin1());
    v.stored_key = QByteArray::fromBase64(m.captured(3).toLatin1());
    v.server_key = QByteArray::fromBase64(m.captured(4).toLatin1());
    return v.iterations > 0 && !v.salt.isEmpty() && v.stored_key.size() == 32 && v.server_key.size() == 32;
}

bool same_bytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A role statement needs the name and the secret inside its text, and
// utility statements take no parameters: both reach the server as bound
// values of session settings, and the server quotes them itself (format's
// %I and %L). The settings are emptied again at once.
void run_role_statement(Db& db, const QString& role, const QString& secret, const QString& do_block)
{
    db.scalar("select set_config('tarvo.role_name', ?, false), set_config('tarvo.role_secret', ?, false)",
              {role, secret});
    auto clear = [&] {
        try {
            db.scalar(
                "select set_config('tarvo.role_name', '', false), set_config('tarvo.role_secret', '', "
                "false)");
        } catch (const DbError&) {
            // an aborted transaction drops the settings with it
        }
    };
    try {
        db.run_sql(do_block);
    } catch (...) {
        clear();
        throw;
    }
    clear();
}

}  // namespace

bool acceptable_user_name(const QString& user1)
{
    return is_safe_identifier(normalized_user_name(user1));
}

QString normalized_user_name(const QString& typed)
{
    return typed.trimmed().toLower();
}
QString normalized_password(const QString& typed)
{
    return typed.trimmed().toLower();
}

bool is_verifier(const QString& stored)
{
    Verifier v;
    return parse_verifier(stored, v);
}

QString make_verifier(const QString& password, int iterations)
{
    QByteArray salt(16, '\0');
    QRandomGenerator* rng = QRandomGenerator::system();
    for (int i = 0; i < salt.size(); ++i) salt[i] = char(rng->bounded(256));
    const QByteArray salted = salted_password(prepared_password(password), salt, iterations);
    const QByteArray stored_key =
        QCryptographicHash::hash(hmac(salted, "Client Key"), QCryptographicHash::Sha256);
    const QByteArray server_key = hmac(salted, "Server Key");
    return QString(scram_prefix) + QString::number(iterations) + ":" + QString::fromLatin1(salt.toBase64()) +
           "$" + QString::fromLatin1(stored_key.toBase64()) + ":" +
           QString::fromLatin1(server_key.toBase64());
}

bool password_matches(const QString& stored, const QString& password)
{
    if (stored.isEmpty())
        return false;
    Verifier v;
    if (!parse_verifier(stored, v))
        return stored == password;
    const QByteArray salted = salted_password(prepared_password(password), v.salt, v.iterations);
    const QByteArray stored_key =
        QCryptographicHash::hash(hmac(salted, "Client Key"), QCryptographicHash::Sha256);
    return same_bytes(stored_key, v.stored_key) && same_bytes(hmac(salted, "Server Key"), v.server_key);
}

bool role_exists(Db& db, const QString& role)
{
    return db.scalar("select 1 from pg_roles where rolname = ?", {role}).isValid();
}

QString user_role_of(Db& db, int userid)
{
    return db.scalar("select public.tarvo_user_role(?)", {userid}).toString();
}

void prepare_listing_role(Db& superuser, const QString& role, const QString& password)
{
    static const QRegularExpression re("^[A-Za-z][A-Za-z0-9_]{0,62}$");
    if (!re.match(role).hasMatch())
        throw DbError("22023", "not an acceptable role name: " + role);
    // It reads no server file, runs no program and makes no role: a role
    // with CREATEROLE could give itself those rights.
    run_role_statement(
        superuser, role, make_verifier(password),
        "DO $$DECLARE r text := current_setting('tarvo.role_name'); m text; BEGIN "
        "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN "
        "  EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', r, current_setting('tarvo.role_secret')); "
        "END IF; "
        "EXECUTE format('ALTER ROLE %I LOGIN NOSUPERUSER CREATEDB NOCREATEROLE NOREPLICATION "
        "               NOBYPASSRLS', r); "
        "FOR m IN SELECT g.rolname FROM pg_auth_members a JOIN pg_roles g ON g.oid = a.roleid "
        "          JOIN pg_roles u ON u.oid = a.member "
        "          WHERE u.rolname = r AND g.rolname <> 'tarvo_listing' LOOP "
        "  EXECUTE format('REVOKE %I FROM %I', m, r); "
        "END LOOP; "
        "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tarvo_network') THEN "
        "  CREATE ROLE tarvo_network NOLOGIN; END IF; "
        "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tarvo_listing') THEN "
        "  CREATE ROLE tarvo_listing NOLOGIN; END IF; "
        "IF NOT pg_has_role(r, 'tarvo_listing', 'MEMBER') THEN "
        "  EXECUTE format('GRANT tarvo_listing TO %I', r); END IF; "
        "IF NOT EXISTS (SELECT 1 FROM pg_auth_members a WHERE a.roleid = 'tarvo_network'::regrole "
        "               AND a.member = 'tarvo_listing'::regrole) THEN "
        "  GRANT tarvo_network TO tarvo_listing; END IF; "
        "END$$");
}

int adopt_as_superuser(Db& superuser, bool reinstall)
{
    // Another program's database on the same server is left as it is. The
    // firm's row is read only from the program's own plain table.
    bool ok = false;
    const int package1 =
        superuser
            .scalar("select case when c.relkind = 'r' and not c.relrowsecurity and not c.relhasrules "
                    "then true else false end from pg_catalog.pg_class c "
                    "where c.oid = pg_catalog.to_regclass('public.super')")
            .toBool()
            ? superuser.scalar("select s.package1::int from public.super s limit 1").toInt(&ok)
            : 0;
    if (!ok || !(package1 == 2 || package1 == 22 || package1 == 222))
        throw DbError("42P01", "not a data file of the program");
    Securing how;
    how.reinstall = reinstall;
    how.make_verifier = [](const QString& clear) { return make_verifier(clear); };
    return secure_data_file(superuser, how);
}

void give_data_file_roles(Db& lister, const ServerAccess& access, const QString& datafile)
{
    if (role_functions_state(lister) == RoleFunctions::current)
        return;
    // Made before this program's roles, or copied from the blank data file
    // by the listing role: only the server's superuser, which only this
    // workstation reaches, makes it the program's own.
    Db superuser = Db::open(access.as_program(datafile));
    adopt_as_superuser(superuser);
}

}  // namespace tarvo
