// A program that keeps the guide's settings and returns from main with a
// change not yet written, its data folder removed meanwhile (as a test's
// temporary storage may be gone before the program ends). The storage test
// runs it as a child, with MUSEUM_STORAGE_DIR set, and reads what it wrote.
#include "platform/Storage.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    platform::UserDefaults::standardUserDefaults().setObject(QStringLiteral("written at the end"),
                                                             QStringLiteral("Change"));
    QDir(platform::Storage::dataDir()).removeRecursively();
    return 0;
}
