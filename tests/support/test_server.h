// The harness's throwaway server: a cluster in a folder under /tmp, with a
// random superuser password kept beside it (only the owner can read it).
#pragma once

#include <QString>

namespace tarvo::test {

struct HarnessServer {
    QString dir;  // holds data/, port, password
    int port = 0;
    QString user = "tarvo_admin";
    QString password;
};

// Creates and starts a server in `dir`: on the port TARVO_TEST_SERVER_PORT
// names when it is set, else on a free port looked for.
HarnessServer start_harness_server(const QString& dir);
// The port TARVO_TEST_SERVER_PORT names; 0 when it is not set. A value that
// is no port throws.
int named_test_server_port();
// Reads what start_harness_server wrote; port 0 when nothing is there.
HarnessServer read_harness_server(const QString& dir);
void stop_harness_server(const QString& dir);

// A port for a test's own server to try: below the ports the system hands
// to outgoing connections, so no client of a test beside it holds it.
int test_port_candidate();

}  // namespace tarvo::test
