// main() of every test binary: an offscreen application, GoogleTest, and the
// test server of a directly-called binary stopped at the end.
#include "test_db.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    tarvo::test::shutdown_own_server();
    return rc;
}
