#pragma once

#include <QString>

// Digests the server expects. Passwords never travel in clear: the account
// operations send the MD5 of their UTF-8 bytes, and the screens (through
// Help::md5) compare with the same form.
namespace digest {

// The MD5 digest of the text's UTF-8 bytes as 32 lower-case hex digits.
QString md5(const QString& text);

} // namespace digest
