#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "platform/Clock.h"
#include "platform/StoreFile.h"

namespace platform {

// The application's persistent key-value store. Values are QVariants of the
// kinds a property list holds: text, numbers, booleans, QByteArray (keyed
// archives), dates, and lists/maps of those. Everything runs on the main
// thread.
//
// Changes are in memory at once and reach the file on synchronize(), a
// moment after the last change (by the platform clock), and when the
// application quits: at aboutToQuit and, for the shared store, again as the
// application object goes. The shared store is never destroyed, so no
// static's destructor writes it at exit; a program without an application
// object synchronizes before it ends. A store of the caller's own writes
// what is pending when it is destroyed. The file is replaced atomically, so a crash leaves either
// the old or the new contents. Registered defaults are a second, in-memory
// layer below the stored values: they answer only for keys that are not set
// and are never written to the file. Site values (the settings file a kiosk's
// keeper writes, read at start) are a layer above the stored values, and
// arguments (the command line's values) one above those; both are in memory
// only and win for the whole run, whatever is stored meanwhile.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    static UserDefaults& standardUserDefaults();
    // Writes pending changes and drops the shared instance; the next access
    // reads the file again, as a fresh start of the program would.
    static void resetStandardForTesting();

    // A store on its own file (the shared one uses "defaults.cbor" in the data
    // folder). An unreadable or corrupt file is moved aside to
    // "<file>.corrupt" with a warning and the store starts empty.
    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);
    explicit UserDefaults(StoreFile file, QObject* parent = nullptr);
    ~UserDefaults() override;

    QString filePath() const { return file_.path(); }

    // The argument, else the site value, else the stored value, else the
    // registered default, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    // An invalid (or null) value removes the key.
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);
    bool containsKey(const QString& key) const { return objectForKey(key).isValid(); }

    // Conveniences with the platform's conversions: numbers and number texts
    // read as numbers, anything missing as 0 / false / empty.
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    QString stringForKey(const QString& key) const; // text or a number's text
    QByteArray dataForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;

    void setInteger(qint64 value, const QString& key) { setObject(QVariant(value), key); }
    void setDouble(double value, const QString& key) { setObject(QVariant(value), key); }
    void setBool(bool value, const QString& key) { setObject(QVariant(value), key); }

    // Adds to the registration layer (a later registration of the same key
    // replaces the earlier one). Never overwrites a stored value, never saved.
    void registerDefaults(const QVariantMap& defaults);

    // Adds to the argument layer; an invalid value removes the key from it.
    void setArgument(const QVariant& value, const QString& key);
    // Adds to the site layer, between the arguments and the stored values;
    // an invalid value removes the key from it.
    void setSiteValue(const QVariant& value, const QString& key);

    // The stored values only (no arguments, site values or registered
    // defaults).
    QVariantMap dictionaryRepresentation() const { return values_; }

    // Moves on with every change of a value, a registered default, a site
    // value or an argument in any store, and when a store is made (a reset for testing
    // reads the file again). What is worked out from a setting on a busy path
    // keeps the revision it was worked out at and works it out again only
    // when this differs.
    static quint64 revision();

    // Writes pending changes now. Returns false when the file could not be
    // written (logged); the values stay in memory and the next change retries.
    bool synchronize();

    // Seconds between a change and its automatic write.
    static constexpr double kWriteDelay = 1.0;

private:
    void load();
    void changed();
    static void revise();
    bool write();

    StoreFile file_;
    QVariantMap values_;
    QVariantMap registered_;
    QVariantMap site_;
    QVariantMap arguments_;
    bool dirty_ = false;
    Clock::Id pendingWrite_ = 0;
};

} // namespace platform
