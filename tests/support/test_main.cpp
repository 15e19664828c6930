// main() of every test binary: an offscreen application, GoogleTest, and the
// test server of a directly-called binary stopped at the end.
#include "screen_kit/guarded_application.h"
#include "test_db.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program's: a test that sets an error handler sees it work.
    tarvo::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    tarvo::test::shutdown_own_server();
    return rc;
}
