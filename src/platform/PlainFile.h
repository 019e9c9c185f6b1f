#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

// Files the guide reads that someone else may have put there (the keeper's
// settings file, the stores in the data folder, the download cache, the
// visitor's pictures) are read only when they are plain files. Opening a pipe
// for reading holds the reader until someone writes to it, and a device such
// as /dev/zero never ends: either would hang the start. What is no plain file
// is told by what it is, never opened for reading.

enum class Links { Follow, Refuse };

// The plain file at `path`, open for reading, or null. `refusal` (when
// given) then says why, for a console line: "a folder", "a pipe", "a
// device", ... or the system's error (also for nothing at `path`: whether
// that is a fault is the caller's to say, see `existsAt`). With
// Links::Refuse a link at `path` itself is not followed ("a link to a
// device").
std::unique_ptr<QFile> openPlainFile(const QString& path, Links links = Links::Follow, QString* refusal = nullptr);

// What a file holds whole, when it is a plain file of at most `maxBytes`:
// also a file that grows past the bound while it is read is refused, never
// taken in part. Nothing, with `refusal` said as above ("larger than ...").
std::optional<QByteArray> readPlainFile(const QString& path, qint64 maxBytes, Links links = Links::Follow,
                                        QString* refusal = nullptr);

// The size of the plain file at `path` when it is at most `maxBytes`, told
// from the file's status alone (nothing is opened or read); nothing, with
// `refusal` said as above, otherwise. For a file handed on by its name.
std::optional<qint64> plainFileSize(const QString& path, qint64 maxBytes, Links links = Links::Follow,
                                    QString* refusal = nullptr);

// Whether anything is at `path`, a link counted itself (also one that leads
// nowhere): a file that is not there is no fault where one that cannot be
// read is.
bool existsAt(const QString& path);

// What is at `path` itself, told as a refusal above tells it ("a folder", "a
// pipe", "a plain file", "a link to a folder", "a link that leads nowhere",
// ...), or the system's error where nothing can be looked at there: for a
// line that says why something in a file's or a folder's place was refused.
QString whatIsAt(const QString& path);

// The same for `name` within the folder open as `folderFd` (openat and
// fstatat): a folder held open from its check on, so that a folder swapped
// for a link since steers nothing. AT_FDCWD takes `name` as a path.
std::unique_ptr<QFile> openPlainFileAt(int folderFd, const QString& name, Links links = Links::Follow,
                                       QString* refusal = nullptr);
std::optional<QByteArray> readPlainFileAt(int folderFd, const QString& name, qint64 maxBytes,
                                          Links links = Links::Follow, QString* refusal = nullptr);
std::optional<qint64> plainFileSizeAt(int folderFd, const QString& name, qint64 maxBytes,
                                      Links links = Links::Follow, QString* refusal = nullptr);
bool existsAt(int folderFd, const QString& name);
QString whatIsAt(int folderFd, const QString& name);

} // namespace platform
