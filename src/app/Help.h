#pragma once

#include <QString>

// Class operations shared by the screens (no instances).
class Help {
public:
    Help() = delete;

    // The MD5 digest of the text's UTF-8 bytes as 32 lower-case hex digits;
    // passwords travel to the server in this form.
    static QString md5(const QString& text);
};
