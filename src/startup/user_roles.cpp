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

bool acceptable_role(const QString& role)
{
    return is_safe_identifier(role);
}

// A role statement needs the name and the verifier inside its text, and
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

QString role_name_of(const QString& user1)
{
    const QString r = user1.trimmed().toLower();
    return acceptable_role(r) ? r : QString();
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

void create_login_role(Db& admin, const QString& user1, const QString& verifier)
{
    const QString role = role_name_of(user1);
    if (role.isEmpty())
        throw DbError("22023", "not an acceptable user name: " + user1.trimmed());
    if (!is_verifier(verifier))
        throw DbError("22023", "no password verifier for user " + role);
    ensure_group_role(admin);
    run_role_statement(
        admin, role, verifier,
        "DO $$BEGIN EXECUTE format('CREATE ROLE %I LOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE "
        "PASSWORD %L', current_setting('tarvo.role_name'), current_setting('tarvo.role_secret')); "
        "END$$");
    admin.run_sql("grant " + quote_identifier(data_file_group_role()) + " to " + quote_identifier(role));
}

void set_login_role_verifier(Db& admin, const QString& user1, const QString& verifier)
{
    const QString role = role_name_of(user1);
    if (role.isEmpty())
        throw DbError("22023", "not an acceptable user name: " + user1.trimmed());
    if (!is_verifier(verifier))
        throw DbError("22023", "no password verifier for user " + role);
    run_role_statement(
        admin, role, verifier,
        "DO $$BEGIN EXECUTE format('ALTER ROLE %I PASSWORD %L', current_setting('tarvo.role_name'), "
        "current_setting('tarvo.role_secret')); END$$");
}

void drop_login_role(Db& admin, const QString& user1)
{
    const QString role = role_name_of(user1);
    if (role.isEmpty())
        throw DbError("22023", "not an acceptable user name: " + user1.trimmed());
    admin.run_sql("drop role " + quote_identifier(role));
}

RoleOutcome ensure_user_role(Db& admin, const QString& user1, const QString& verifier)
{
    const QString role = role_name_of(user1);
    if (role.isEmpty())
        return RoleOutcome::not_acceptable;
    if (role_exists(admin, role)) {
        // A role of the same name made for another data file of this server
        // is the same user (a name exists once per server): it joins this
        // data file's users too.
        ensure_group_role(admin);
        admin.run_sql("grant " + quote_identifier(data_file_group_role()) + " to " + quote_identifier(role));
        return RoleOutcome::existed;
    }
    if (!is_verifier(verifier))
        return RoleOutcome::no_password;
    create_login_role(admin, user1, verifier);
    return RoleOutcome::created;
}

void ensure_admin_role(Db& superuser, const QString& role, const QString& password)
{
    static const QRegularExpression re("^[A-Za-z][A-Za-z0-9_]{0,62}$");
    if (!re.match(role).hasMatch())
        throw DbError("22023", "not an acceptable role name: " + role);
    if (role_exists(superuser, role))
        return;
    run_role_statement(superuser, role, make_verifier(password),
                       "DO $$BEGIN EXECUTE format('CREATE ROLE %I LOGIN SUPERUSER PASSWORD %L', "
                       "current_setting('tarvo.role_name'), current_setting('tarvo.role_secret')); END$$");
}

int give_users_roles(Db& admin)
{
    int created = 0;
    const auto users = admin.rows("select userid, user1, password from users where userid <> 0");
    for (const QVariantMap& u : users) {
        try {
            QString stored = u.value("password").toString();
            if (!stored.isEmpty() && !is_verifier(stored)) {
                const QString v = make_verifier(stored);
                admin.run_sql("update users set password = ? where userid = ? and password = ?",
                              {v, u.value("userid"), stored});
                stored = v;
            }
            if (ensure_user_role(admin, u.value("user1").toString(), stored) == RoleOutcome::created)
                ++created;
        } catch (const DbError&) {
            // one user's role failing does not keep the others from theirs
        }
    }
    return created;
}

}  // namespace tarvo
