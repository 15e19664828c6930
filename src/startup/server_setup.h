// The data server of this workstation: made once by "Create Data Folder",
// started by the program whenever the data folder is here and the server is
// not running, and left running for the other workstations.
#pragma once

#include "core/db.h"
#include "server_place.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tarvo {

// "Drive not suitable" or "Free Space :<n>GB" for the disk that holds `folder`.
bool drive_suitable(const QString& folder);
QString drive_state_line(const QString& folder);

struct LocalStart {
    QString folder;        // the data folder found here (empty when none)
    bool started = false;  // the program started it now
};
// When `place` names this workstation and a data folder of `roots` holds a
// server that is not running, starts it listening on `listen` (the setting
// `server/listen`: this workstation only unless set otherwise); one that
// runs takes its client rules and settings again. Throws ServerError when
// it cannot be started.
LocalStart start_local_server_if_here(const QStringList& roots, const ServerPlace& place,
                                      const QString& listen = "localhost");

// After a connect to `host` that found no server (`failure`, whose code is
// connect_failed_state): when the program folder `app_path` names this
// workstation, `host` is this workstation, its data folder is here and its
// server is not running, the server is started again as the program's
// start starts it: by `whole_start` (the program's start of the
// workstation, which returns what went wrong or an empty text) or, without
// one, start_local_server_if_here. `outcome` says whether the server runs
// now (the caller connects again) and `words` what went wrong, for a
// message box (why the server did not start, in its own words and with
// what to do); `not_here` (nothing done) otherwise.
struct LocalServerAgain {
    enum Outcome { not_here, started, failed } outcome = not_here;
    QString words;
};
LocalServerAgain start_stopped_local_server(const QString& app_path, const QString& host, const DbError& failure,
                                            const std::function<QString()>& whole_start = {});

// The server's own objects that every workstation relies on: the role that
// lists data files (made, or stripped of any right beyond that), the
// maintenance database `edb` (nobody but the superuser writes it; the
// listing role alone connects), the template `edbret` (a blank data file),
// and every data file made the program's own with roles for its users
// (data files of an earlier version, too). The server's superuser connects
// only to the maintenance databases; inside each data file its owner's
// log-on works. So only from this workstation. Each step runs on its own:
// one the server refuses leaves the others done, and the refusals are
// thrown at the end as a DbError whose message says, a line each, which
// step and why in the program's own words (refusal_words). A data file
// that cannot be secured is listed so (list_as_not_secured), not thrown.
// Returns, a line each, the data files the start left as they were and
// why (a newer version's, an upgrade that stopped, a user's hold).
QStringList prepare_server(const ServerAccess& access);

// Why the server refused a step of the start, in the program's own words:
// for a wait past its time, the roles (and workstations) holding a write
// in an open transaction, read over the superuser's session `su`; else the
// program's own words of the error (program_words) or "THE SERVER REFUSED
// IT"; the server's code after it in brackets.
QString refusal_words(Db& su, const DbError& e);

// "Create Data Folder": a new cluster in `<root>/tarvodata` with the
// program's role as its superuser, started on `access.port` and prepared.
// Returns what was done, for the screen. Throws ServerError on failure.
QString create_data_server(const QString& root, const ServerAccess& access,
                           const QString& listen = "localhost", bool fast_for_tests = false);

// Where the install makes this workstation's data server: the program
// folder `app_path`, or, when the server's system user cannot enter it (a
// program folder in root's home folder, mode 0700), a folder of its own
// below `/var/lib/tarvo` named after the program folder's whole path (two
// program folders never share one). An install made before keeps the
// folder its settings name (`paths/data_root`).
QString install_data_root(const QString& app_path);

// Before a new data server is made in `root`: a data server left there by
// an earlier program folder at the same place (whose settings, which held
// its passwords, went with that folder) is kept aside under a new name,
// "tarvodata.kept-<yyyyMMdd-hhmmss>". Returns what was done and how to
// reach the kept one, for the screen; empty when there was none. Throws
// ServerError, with what to do, when that server is running.
QString keep_left_server_aside(const QString& root);

// The password the demo data file's super user gets: the setting
// `demo/super_password`, written with its default when missing.
QString demo_super_password(Settings& settings);

// The demo data file `name` ("DEMO MEDICALS", the current financial year)
// with its super user's password set in the transaction that makes it, when
// the server lacks it. Returns whether it was made now.
bool ensure_demo_data_file(const ServerAccess& access, const QString& name, const QString& super_password);

}  // namespace tarvo
