// The libpq connection under the program's data access, for the readers
// and writers that stream past Qt's driver (a cursor's pieces, COPY).
#pragma once

#include "db.h"

#include <libpq-fe.h>

namespace tarvo {

// The open connection of `db`; DbError("08003") when it has none.
PGconn* pq_connection(Db& db);
// The server's error of `res` (or the connection's, without one) with its
// SQLSTATE; 08006 when the server gave none.
DbError pq_error(PGconn* conn, const PGresult* res);

}  // namespace tarvo
