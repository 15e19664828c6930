// The program's own settings: two small ini files in the program folder's
// `8.3R`, beside `adrs.txt` and `port.txt`, each readable only by its owner.
// `tarvo.conf` is what another workstation copies: the role that lists data
// files and its password, and the workstation's own choices. `server.conf`
// stays on the server's workstation: the server's superuser and its
// password, and the secret each data file's owner logs on with. A file is
// written whole into a folder only its owner enters and then renamed into
// place, so no other user ever reads a password being written.
#pragma once

#include <QString>
#include <QStringList>
#include <map>

namespace tarvo {

class Settings {
public:
    // Reads `<app_path>/8.3R/tarvo.conf` and `server.conf`; a missing file
    // is written with the defaults. A key of `server.conf` found in
    // `tarvo.conf` (written by an earlier version) moves there.
    static Settings load(const QString& app_path);
    // Defaults only, nothing read or written (tests).
    static Settings defaults();

    QString get(const QString& key) const;
    void set(const QString& key, const QString& value);  // written at once when loaded from a file
    QString file() const { return file_; }
    // Why a settings file that is there cannot be read, naming it, with
    // what to do; empty when both were read. Such settings hold the
    // defaults (and new secrets) and are never written back.
    QString problem() const { return problem_; }
    QString server_file() const { return server_file_; }

    // Well-known keys and their defaults:
    //   server/admin_role            SYSTEM   the role that lists and creates data files
    //                                         (no superuser; other workstations use it)
    //   server/admin_password        (made)   random, made when the file is first written
    //                                         (copy tarvo.conf to another workstation)
    //   server/program_role          kalmir   the program's own role (cluster superuser,
    //                                         reached from this workstation only); server.conf
    //   server/program_password      (made)   random, made when the file is first written;
    //                                         server.conf
    //   server/owner_secret          (made)   random: each data file's owner's password is
    //                                         made from it and the data file's name; server.conf
    //   server/maintenance_db        edb      the server's own maintenance database
    //   server/listen                localhost  where this workstation's server listens:
    //                                         "localhost" (this workstation only), "*"
    //                                         (every address: other workstations too) or
    //                                         addresses separated by commas
    //   demo/super_password          demo     the demo data file's super user; server.conf
    //   paths/data_root              (empty: the program folder) folder that holds tarvodata
    //   access/service_tools_code    pelqovu  asked by the main window's "Service Tools"
    //   access/transfer_code         mevqartol  asked by the service tools' "Transfer Data"
    //   upkeep/hold_limit_s          120      how long a users' session may hold what others
    //                                         wait on before the server's workstation ends
    //                                         it; server.conf
    //   upkeep/period_s              60       how often the server's workstation's upkeep
    //                                         runs while the program runs there; server.conf
    //   server/retry_pause_ms        1000     after a failed try to reach a lost server, how
    //                                         long no other try is made
    static const std::map<QString, QString>& default_values();
    // The keys whose values each installation makes at random.
    static const QStringList& made_secrets();
    // The keys kept in `server.conf`, which no other workstation copies.
    static const QStringList& server_only_keys();
    static QString random_secret();

private:
    QString file_;
    QString server_file_;
    std::map<QString, QString> values_;
    QString problem_;
};

// A folder the program ships beside its binary ("reports", "sounds"): the
// program folder's own when it has one, else the one beside the running
// binary. A program folder set up on another workstation with only its
// `8.3R` (TARVO_HOME) thus still finds the templates and sounds.
QString shipped_folder(const QString& app_path, const QString& name);

}  // namespace tarvo
