// The console carries warnings and errors only: every logging category the
// guide and its tools declare lets through nothing below a warning unless
// QT_LOGGING_RULES asks for it. A category declared without a level prints
// its debug lines on every machine.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(LoggingCategoriesTest, EveryCategoryDeclaredPrintsWarningsOnlyByDefault)
{
    const QRegularExpression declaration(QStringLiteral(R"(Q_LOGGING_CATEGORY\s*\(([^)]*)\))"));
    int declared = 0;
    for (const char* folder : {"src", "tools"}) {
        QDirIterator files(QStringLiteral(MUSEUM_SOURCE_DIR "/") + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = declaration.globalMatch(text); match.hasNext();) {
                const QStringList arguments = match.next().captured(1).split(QLatin1Char(','));
                ++declared;
                const QString level = arguments.value(2).trimmed();
                EXPECT_TRUE(level == QLatin1String("QtWarningMsg") || level == QLatin1String("QtCriticalMsg"))
                    << path.toStdString() << ": " << arguments.value(1).trimmed().toStdString();
            }
        }
    }
    EXPECT_GT(declared, 20);
}
