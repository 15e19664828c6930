// A data file test whose program folder holds the nine start-up scripts
// the program ships, and whose scratch folders go to the test's own data
// location: what the main window needs to open.
#pragma once

#include "support/source_dir.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tarvo::test {

class ProgramFolderTest : public DataFileTest {
protected:
    ProgramFolderTest()
    {
        // The source tree by its absolute path: a shared compiler cache hands
        // __FILE__ on relative to the build folder, which ctest does not run in.
        const QDir shipped(source_dir() + "/app/8.3R");
        QDir().mkpath(app.filePath("8.3R"));
        for (int n = 1; n <= 9; ++n) {
            const QString name = QString::number(n) + "r.txt";
            QFile::copy(shipped.filePath(name), app.filePath("8.3R/" + name));
        }
        state.app_path = app.path();
        QStandardPaths::setTestModeEnabled(true);
    }
    ~ProgramFolderTest() override { QStandardPaths::setTestModeEnabled(false); }

    QTemporaryDir app;
};

}  // namespace tarvo::test
