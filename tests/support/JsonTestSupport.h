#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <gtest/gtest.h>

namespace testsupport {

// One JSON value written inline in a test, scalars included; text that does
// not parse fails the test that wrote it.
inline QJsonValue json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("{\"v\":") + text + "}", &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object().value("v");
}

} // namespace testsupport
