/*
 * Connects as the data file's owner on the server the session already uses, and turns a DbError
 * from the attempt into a log entry, a message to the user and a false result.
 */
#include "owner_log_on.h"

#include "core/msgbox.h"
#include "core/program_log.h"
#include "core/shared_state.h"
#include "startup/user_roles.h"

namespace tarvo {

bool open_owner_log_on(SharedState& state, Db& owner, const QString& refusal, const QString& database)
{
    try {
        owner = open_data_file_as_owner(server_access(state.app_path, state.db_server, state.db_port),
                                        database.isEmpty() ? state.conn.params().database : database);
        return true;
    } catch (const DbError& e) {
        log_passed_over("the data file owner's log-on", e);
        state.ask(refusal, mb_information, "TARVO");
        return false;
    }
}

}  // namespace tarvo
