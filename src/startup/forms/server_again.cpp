/*
 * Has this workstation's stopped server started again and shows what there is to tell, if
 * anything, before the outcome goes back to the caller.
 */
#include "server_again.h"

#include "core/shared_state.h"

namespace tarvo {

LocalServerAgain::Outcome start_server_again(SharedState& state, const StartupHooks& hooks, const QString& host,
                                             const DbError& failure)
{
    const LocalServerAgain again = start_stopped_local_server(state.app_path, host, failure, hooks.start_workstation);
    if (!again.words.isEmpty())
        state.ask(again.words, mb_critical, "TARVO");
    return again.outcome;
}

}  // namespace tarvo
